#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "codec/audio_pes_tracker.h"
#include "mending/clock_jump_rule.h"
#include "streams/audio_frame_cutter.h"
#include "streams/audio_gap_filler.h"
#include "streams/picture_cutter.h"
#include "streams/picture_sequencer.h"
#include "streams/start_gate.h"
#include "timeline/time_line.h"

namespace korvane::streams {

// Takes a PVA recording apart, packet by packet, into the pictures and audio
// frames of its outputs, and hands them to a sink on one time line.
//
// It takes what the program-stream conversion takes: nothing before the
// first audio PES packet with a PTS, which fixes the time base; then video
// from the first time-stamped video packet on, without that packet's
// pre-bytes; audio PES packets as they arrive. Pictures begin at the clean
// start (picture_sequencer.h), audio at the frame that overlaps the first
// picture shown (start_gate.h).
//
// Memory is taken when it is built (the picture block) and at the start
// (what is held back until the streams are known); nothing per packet.
//
// Given a listener for mends, it mends what reception damage did (the clock
// jump rule, audio gaps filled with silence, pictures not placed across a
// break) and tells the listener of each mend.
class StreamDemultiplexer {
public:
  explicit StreamDemultiplexer(AccessUnitSink& sink, mending::MendListener* mend = nullptr,
                               std::size_t pictureCapacity = PictureCutter::kDefaultCapacity);

  // One whole packet as read, header first; length is what arrived of it.
  void Packet(const std::uint8_t* packet, std::size_t length);
  // Packets of a stream (PVA stream id) were lost in front of the next one.
  void Lose(std::uint8_t streamId);
  // The input has ended: the last picture is cut and the sink is ended.
  void End();

  const StartGate& Gate() const { return m_gate; }
  // The pictures' bytes are lent to holder where the picture cutter keeps them
  // (PictureCutter::LendTo).
  PictureCutter& Pictures() { return m_pictures; }

private:
  void Video(const std::uint8_t* payload, std::size_t size, bool hasPts, unsigned preBytes);
  void Audio(const std::uint8_t* payload, std::size_t size, bool startsPes);

  StartGate m_gate;
  timeline::TimeLine m_timeLine;
  bool m_waitVideoPts = true;
  std::unique_ptr<mending::ClockJumpRule> m_clock;
  std::unique_ptr<streams::AudioGapFiller> m_audioFiller;
  bool m_audioLoss = false; // since the last audio time stamp
  PictureSequencer m_sequencer;
  PictureCutter m_pictures;
  codec::AudioPesTracker m_audioPes;
  AudioFrameCutter m_audioFrames;
};

} // namespace korvane::streams
