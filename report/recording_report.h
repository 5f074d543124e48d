#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/audio_header.h"
#include "codec/video_header.h"

namespace korvane::report {

enum class StreamKind { Video, Audio };

// A step of more than a second, either way, between consecutive time stamps of
// one stream.
struct Gap {
  StreamKind stream = StreamKind::Video;
  std::uint64_t byte = 0; // offset of the packet with the time stamp after the step
  std::int64_t time = 0;  // the time stamp before the step, in ticks from the recording's start
  std::int64_t jump = 0;  // the step in ticks, negative backwards
};

// What the program-stream conversion mends or leaves out, and where reading
// stopped.
struct Damage {
  // Offset of the packet header at which reading stopped: no sync bytes 41 56,
  // or a payloadLength over 6136. Nothing after it is read or converted.
  std::optional<std::uint64_t> formatErrorAt;
  // Bytes of a last packet that the end of the file cut short.
  std::uint64_t truncatedTailBytes = 0;
  // Packets whose payloadLength exceeds what a packet may hold. Reading stops
  // at the first, so this is 0 or 1, and formatErrorAt names where it stands.
  std::uint64_t oversizedPackets = 0;
  // Audio PES packets that stop short of their PES_packet_length (filled up
  // with zero bytes in the program stream).
  std::uint64_t incompleteAudioPes = 0;
  // Audio bytes that belong to no PES packet (dropped).
  std::uint64_t surplusAudioBytes = 0;

  bool Any() const {
    return formatErrorAt || truncatedTailBytes > 0 || oversizedPackets > 0 || incompleteAudioPes > 0 ||
           surplusAudioBytes > 0;
  }
};

struct VideoReport {
  std::uint64_t packets = 0;
  std::optional<codec::VideoFormat> format; // from the first valid sequence header
  std::uint64_t pictures = 0;
  std::optional<std::int64_t> startPts; // the earliest PTS before the stream's first jump
};

struct AudioReport {
  std::uint64_t packets = 0;
  std::optional<codec::AudioFrameHeader> format; // from the first frame counted
  std::uint64_t frames = 0;
  std::optional<std::int64_t> startPts; // the first PTS
};

// What a PVA recording holds. Time stamps and times are in 90 kHz ticks.
struct RecordingReport {
  VideoReport video;
  AudioReport audio;
  std::uint64_t otherPackets = 0; // of a streamId other than video and audio

  // From the earliest time stamp of either stream to the latest, continued
  // across wraps of the clock, and on to the end of the last picture or of the
  // audio frames behind the last audio PTS. None without time stamps.
  std::optional<std::int64_t> duration;
  // Video start PTS minus audio start PTS; none unless both streams have one.
  std::optional<std::int64_t> avOffset;
  // How often the time stamps pass a multiple of 2^33 from the earliest to the latest.
  std::uint64_t clockWraps = 0;
  std::vector<Gap> gaps;      // in file order per stream, video first; at most 64 per stream
  std::uint64_t gapCount = 0; // all of them
  Damage damage;
};

} // namespace korvane::report
