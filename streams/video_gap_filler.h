#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/coding_extensions.h"
#include "codec/skipped_picture.h"
#include "mending/mend.h"
#include "streams/access_units.h"

namespace korvane::streams {

// Keeps a video elementary stream in step with its audio over lost video, in
// an output without a clock (the demux): where the pictures begin again after
// lost bytes later than the pictures before them end, the missing frames are
// filled with P-pictures whose macroblocks are all skipped (skipped_picture.h),
// each repeating the last picture decoded, so that every picture after the
// gap is shown at its source time counted from the start.
class VideoGapFiller final : public streams::AccessUnitSink {
public:
  VideoGapFiller(streams::AccessUnitSink& next, mending::MendListener& listener) : m_next(next), m_listener(listener) {}

  void Begin(const streams::StreamSet& streams) override;
  void WritePicture(const streams::Picture& picture) override;
  void WriteAudioFrame(const streams::AudioFrame& frame) override { m_next.WriteAudioFrame(frame); }
  void End() override { m_next.End(); }
  void PartBegins(std::int64_t shownPts) override { m_next.PartBegins(shownPts); }

  // Longer gaps are not filled: the frames after them keep their time.
  static constexpr std::int64_t kMaxFilledTicks = std::int64_t{60} * 90000;

private:
  void Fill(std::int64_t from, std::uint64_t count);
  std::int64_t Period() const;

  streams::AccessUnitSink& m_next;
  mending::MendListener& m_listener;
  std::optional<codec::SkippedPictureSequence> m_sequence;
  codec::FrameRate m_frameRate;
  codec::SkippedPictureCoding m_coding; // of the last anchor picture
  std::uint16_t m_anchorReference = 0;
  std::optional<std::int64_t> m_latestShown;
  std::optional<std::int64_t> m_firstShown; // of the stream
  std::uint64_t m_written = 0;              // pictures, those made here included
  std::int64_t m_lastDts = 0;
  std::vector<std::uint8_t> m_picture; // the skipped picture, made once
};

} // namespace korvane::streams
