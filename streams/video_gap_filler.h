#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/coding_extensions.h"
#include "codec/skipped_picture.h"
#include "mending/mend.h"
#include "streams/access_units.h"
#include "streams/picture_cutter.h"

namespace korvane::streams {

// Keeps a video elementary stream in step with its audio over lost video, in
// an output without a clock (the demux): where the pictures begin again after
// lost bytes later than the pictures before them end, the missing frames are
// filled with P-pictures whose macroblocks are all skipped (skipped_picture.h),
// each repeating the last picture decoded, so that every picture after the
// gap is shown at its source time counted from the start; where the
// B-pictures shown right before an anchor picture went with lost data, such
// pictures take their place in front of it; where only the last of them
// went, B-pictures that show the anchor picture take their place. Each anchor picture is held (at
// most one picture) until the next picture comes: where the picture cutter
// lent it (BorrowFrom), in place until the cutter is about to overwrite it,
// else as a copy.
//
// In an output with a clock the gap stays a gap: the filler only measures it,
// the same way, and tells the listener (VideoGap); the pictures pass as they
// come.
class VideoGapFiller final : public streams::AccessUnitSink, public CutBytesHolder {
public:
  enum class Mode { Fill, Measure };

  VideoGapFiller(streams::AccessUnitSink& next, mending::MendListener& listener, Mode mode = Mode::Fill)
      : m_next(next), m_listener(listener), m_mode(mode) {}

  void Begin(const streams::StreamSet& streams) override;
  void WritePicture(const streams::Picture& picture) override;
  void WriteAudioFrame(const streams::AudioFrame& frame) override { m_next.WriteAudioFrame(frame); }
  void End() override;
  void PartBegins(std::int64_t shownPts) override { m_next.PartBegins(shownPts); }

  // Holds the pictures that come from cutter's blocks where they lie (Fill
  // only; cutter must be the one whose pictures reach the filler).
  void BorrowFrom(PictureCutter& cutter);
  void BeforeOverwrite(std::span<const std::uint8_t> region) override;

  // Longer gaps are not filled: the frames after them keep their time.
  static constexpr std::int64_t kMaxFilledTicks = std::int64_t{60} * 90000;

private:
  void ReleaseHeld(bool lossAfter);
  void FillInFrontOfAnchor();
  void Place(const streams::Picture& picture);
  void Fill(std::int64_t from, std::uint64_t count);
  bool MakeSkipped(std::vector<std::uint8_t>& picture, bool first, std::uint16_t reference,
                   codec::SkippedPictureKind kind) const;
  static std::int64_t PeriodOf(const codec::FrameRate& rate);
  // The frame period in 90 kHz ticks; 0 without a frame rate.
  std::int64_t Period() const { return m_period; }

  streams::AccessUnitSink& m_next;
  mending::MendListener& m_listener;
  Mode m_mode;
  std::optional<codec::SkippedPictureSequence> m_sequence;
  std::int64_t m_period = 0;
  codec::SkippedPictureCoding m_coding; // of the last anchor picture
  std::uint16_t m_anchorReference = 0;
  std::optional<std::int64_t> m_latestShown;
  std::optional<std::int64_t> m_firstShown; // of the stream
  std::uint64_t m_written = 0;              // pictures, those made here included
  std::int64_t m_lastDts = 0;
  std::vector<std::uint8_t> m_picture;       // the skipped picture, made once
  std::optional<std::int64_t> m_anchorShown; // the time of the last anchor picture written
  std::optional<std::int64_t> m_latestB;     // of the B-pictures written after it, the latest shown
  std::uint16_t m_latestBReference = 0;      // and its temporal_reference
  std::vector<std::uint8_t> m_bPicture;      // the skipped B-picture
  // The latest anchor picture, held until the next picture (Fill only): its
  // bytes where the cutter lent them, or copied to m_heldBytes.
  std::optional<streams::Picture> m_held;
  std::vector<std::uint8_t> m_heldBytes;
  const PictureCutter* m_lender = nullptr;
};

} // namespace korvane::streams
