#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "codec/audio_header.h"
#include "mending/mend.h"
#include "streams/access_units.h"

namespace korvane::streams {

class AudioFrameQueue {
public:
  virtual ~AudioFrameQueue() = default;
  virtual void TakeAudioFrame(const AudioFrame& frame, const codec::AudioFrameHeader& header) = 0;
};

// Cuts an MPEG audio elementary stream, handed in pieces of any size, into
// whole frames, finding them as the recording report's frame walker does: in
// step from header to header by the length each gives, out of step (at the
// start, after missing bytes) by the syncword, taking a frame found there only
// once the next frame's header stands right behind it.
//
// A PES packet's PTS applies to the first frame whose header begins in it;
// each frame after is placed one frame's duration after the one before. The
// frames' time stamps rise: one that would not is put a tick after the frame
// before.
class AudioFrameCutter {
public:
  explicit AudioFrameCutter(AudioFrameQueue& queue) : m_queue(queue) {}

  void Feed(const std::uint8_t* bytes, std::size_t size);
  // What is fed next begins a PES packet with this PTS.
  void Mark(std::int64_t pts);
  // Bytes are missing before the next piece: the frame being cut is lost.
  void LoseStep();
  // Where the frames handed on so far, those begun, and those that came
  // after lost bytes without a time to go by end; none before the first
  // frame.
  std::optional<std::int64_t> EndOfFrames() const;
  // Mending: a frame whose header fails where the stream is in step takes the
  // length of the frame before and goes, its time kept for the frames after
  // it, and the listener hears of it; after lost bytes (Break) no frame is
  // timed until the next PTS, and the whole frames found before it (a few)
  // are held and placed back from it, frame by frame, when it comes.
  void Mend(mending::MendListener& listener) { m_mend = &listener; }
  void Break();

  // Longer frames than the ISO/IEC 11172-3 and 13818-3 ones do not occur.
  static constexpr std::size_t kMaxFrameBytes = 4096;
  // Frames held after lost bytes until the next PTS: a PES packet's worth
  // and more (a PTS comes at least every 0.7 s, most often every few frames).
  static constexpr std::size_t kHeldFrames = 8;

private:
  struct Frame {
    std::array<std::uint8_t, kMaxFrameBytes> bytes{};
    std::size_t have = 0;
    std::size_t length = 0; // from its header; 0 while the header is incomplete
    codec::AudioFrameHeader header;
    std::optional<std::int64_t> stamp;
    bool headerAfterMark = false;
  };

  std::size_t Hunt(const std::uint8_t* bytes, std::size_t size) const;
  void HeaderComplete();
  bool Fits(const std::optional<codec::AudioFrameHeader>& header) const;
  void FrameComplete();
  void Emit(const Frame& frame);
  void Hold(const Frame& frame);
  void PlaceHeld(std::int64_t stampedPts);
  void Pass(const Frame& frame, std::int64_t pts);

  AudioFrameQueue& m_queue;
  Frame m_current;
  Frame m_candidate; // a whole frame found by its syncword, awaiting the next header
  bool m_haveCandidate = false;
  bool m_inStep = false;
  mending::MendListener* m_mend = nullptr;
  bool m_brokenFrame = false;                     // m_current is a frame whose header failed, passed over by its length
  bool m_brokenBefore = false;                    // the frame before was one, no good frame since
  std::optional<codec::AudioFrameHeader> m_first; // of the first frame handed on

  std::optional<std::int64_t> m_mark; // a PTS whose frame has not begun yet
  std::optional<std::int64_t> m_basePts;
  std::uint64_t m_samplesSinceBase = 0;
  std::optional<std::int64_t> m_lastPts; // of the frame handed on last
  std::uint64_t m_untimed = 0;           // frames since then that had no time to go by (after a Break)
  std::int64_t m_lastDuration = 0;
  std::optional<codec::AudioFrameHeader> m_lastHeader;

  bool m_holding = false; // after lost bytes, until the next PTS (mending)
  std::unique_ptr<std::array<Frame, kHeldFrames>> m_held;
  std::size_t m_heldCount = 0;
};

} // namespace korvane::streams
