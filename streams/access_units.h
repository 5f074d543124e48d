#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "codec/audio_header.h"
#include "codec/video_header.h"

namespace korvane::streams {

// One coded picture (a frame, or the two fields of one) with the sequence
// header and group of pictures header that stand in front of it. Time stamps
// are on the outputs' time line (time_line.h).
struct Picture {
  std::span<const std::uint8_t> bytes;
  std::uint8_t codingType = 0; // picture_coding_type: 1 I, 2 P, 3 B
  bool key = false;            // an I-picture: a decoder can start here
  std::int64_t pts = 0;
  std::int64_t dts = 0; // decode order: below or at pts, rising from picture to picture
  // The first picture after lost bytes, where the output starts again: the
  // first time shown from it on.
  std::optional<std::int64_t> restartShownPts;
};

// One whole MPEG audio frame, header included.
struct AudioFrame {
  std::span<const std::uint8_t> bytes;
  std::int64_t pts = 0;
  std::int64_t duration = 0; // ticks, rounded
};

struct VideoStream {
  codec::VideoFormat format;
  // The sequence header and its sequence_extension (start codes included),
  // as codec set-up data for containers that want it. Valid during Begin().
  std::span<const std::uint8_t> sequenceHeader;
};

struct AudioStream {
  codec::AudioFrameHeader format; // of the first frame
};

// What the outputs hold: each stream present only when the recording has
// one that can be decoded from its start.
struct StreamSet {
  std::optional<VideoStream> video;
  std::optional<AudioStream> audio;
};

// Where the access units go: a container writer, the demux writer. Begin()
// comes once, before any unit; End() once the input has ended and every unit
// has come. The units' bytes are valid during the call only.
class AccessUnitSink {
public:
  virtual ~AccessUnitSink() = default;
  virtual void Begin(const StreamSet& streams) = 0;
  virtual void WritePicture(const Picture& picture) = 0;
  virtual void WriteAudioFrame(const AudioFrame& frame) = 0;
  virtual void End() = 0;
  // A part of a cut output begins with the next picture, shown at shownPts:
  // a chapter, where the output has chapters.
  virtual void PartBegins(std::int64_t /*shownPts*/) {}
};

} // namespace korvane::streams
