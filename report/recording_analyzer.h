#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "codec/audio_pes_tracker.h"
#include "pva/packet_reader.h"
#include "pva/stream_packet_counts.h"
#include "report/audio_frame_walker.h"
#include "report/recording_report.h"
#include "report/time_stamp_track.h"
#include "report/video_stream_scanner.h"

namespace korvane::report {

// Reads a PVA recording packet by packet, as a run hands its packets on, and
// tells what it holds: the video and audio formats, the time stamps, the
// jumps in them, and the damage. One pass, a fixed amount of memory, nothing
// allocated per packet.
//
// The damage is what the program stream conversion, which stops at a damaged
// header, mends or leaves out: fed by a reader that steps over damaged bytes,
// the analyzer takes the audio PES accounting as it stood where the first of
// them began, where that conversion stops (or reads on otherwise).
class RecordingAnalyzer {
public:
  explicit RecordingAnalyzer(VideoScan videoScan = VideoScan::FormatAndPictures) : m_videoStream(videoScan) {}

  // One whole packet, header first, before anyone rewrites it; offset is where
  // it begins in the input.
  void Packet(const std::uint8_t* packet, std::size_t length, std::uint64_t offset);
  // How reading ended; call once, after the last packet.
  void InputEnded(const InputEnd& end);

  RecordingReport Report() const;

private:
  void Video(const std::uint8_t* payload, std::size_t size, bool hasPts, std::uint64_t offset);
  void Audio(const std::uint8_t* payload, std::size_t size, bool startsPes, std::uint64_t offset);
  void AddAudioPts(std::int64_t pts, std::uint64_t offset);

  StreamPacketCounts m_packets;
  VideoStreamScanner m_videoStream;
  codec::AudioPesTracker m_audioPes;
  AudioFrameWalker m_audioFrames;
  TimeStampTrack m_videoTimes;
  TimeStampTrack m_audioTimes;
  Damage m_damage;
  std::optional<std::uint64_t> m_nextOffset;        // where the packet after the last one begins
  std::optional<codec::AudioPesTracker> m_plainEnd; // the audio PES accounting where bytes were first stepped over
};

} // namespace korvane::report
