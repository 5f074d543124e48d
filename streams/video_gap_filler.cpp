#include "streams/video_gap_filler.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "codec/start_code_search.h"
#include "codec/video_header.h"

namespace korvane::streams {
namespace {

// The sequence_extension's coding facts, from the sequence header group.
std::optional<codec::SequenceCoding> SequenceCodingOf(std::span<const std::uint8_t> group) {
  for (std::size_t end = codec::FindPrefixEnd(group.data(), group.size(), 2); end + 1 < group.size();
       end = codec::FindPrefixEnd(group.data(), group.size(), end + 1))
    if (group[end + 1] == codec::kExtensionStartCode)
      if (auto coding = codec::ParseSequenceCoding(group.data() + end + 2, group.size() - end - 2))
        return coding;
  return std::nullopt;
}

// The picture header's temporal_reference and, when asked, the
// picture_coding_extension behind it.
void ReadPicture(std::span<const std::uint8_t> bytes, std::uint16_t& reference,
                 std::optional<codec::PictureCodingExtension>* extension) {
  bool inPicture = false;
  for (std::size_t end = codec::FindPrefixEnd(bytes.data(), bytes.size(), 2); end + 1 < bytes.size();
       end = codec::FindPrefixEnd(bytes.data(), bytes.size(), end + 1)) {
    const std::uint8_t code = bytes[end + 1];
    const std::uint8_t* body = bytes.data() + end + 2;
    const std::size_t size = bytes.size() - end - 2;
    if (code == codec::kPictureStartCode) {
      if (inPicture)
        return; // the second field: the first one's facts stand
      if (const auto header = codec::ParsePictureHeader(body, size))
        reference = header->temporalReference;
      if (!extension)
        return; // the first field's temporal_reference is the frame's
      inPicture = true;
    } else if (inPicture && code == codec::kExtensionStartCode) {
      if (auto parsed = codec::ParsePictureCodingExtension(body, size))
        *extension = parsed;
    } else if (code >= codec::kFirstSliceStartCode && code <= codec::kLastSliceStartCode) {
      if (inPicture && *extension)
        return;
    }
  }
}

} // namespace

void VideoGapFiller::Begin(const streams::StreamSet& streams) {
  if (streams.video) {
    m_period = PeriodOf(streams.video->format.frameRate);
    const auto coding = SequenceCodingOf(streams.video->sequenceHeader);
    m_sequence = codec::SkippedPictureSequenceOf(streams.video->format, coding);
  }
  m_next.Begin(streams);
}

std::int64_t VideoGapFiller::PeriodOf(const codec::FrameRate& rate) {
  if (rate.numerator == 0)
    return 0;
  return static_cast<std::int64_t>(std::llround(90000.0 * rate.denominator / static_cast<double>(rate.numerator)));
}

void VideoGapFiller::WritePicture(const streams::Picture& picture) {
  if (m_mode == Mode::Measure) {
    Place(picture);
    return;
  }
  if (m_held)
    ReleaseHeld(picture.restartShownPts.has_value());
  else if (picture.restartShownPts)
    FillInFrontOfAnchor();
  if (picture.codingType == codec::kPictureTypeB) {
    Place(picture);
    return;
  }
  // An anchor picture is shown after the B-pictures that follow it; it waits
  // for the next picture to tell whether they were lost with the data.
  m_held = picture;
  if (!m_lender || !m_lender->Lends(picture.bytes.data())) {
    m_heldBytes.assign(picture.bytes.begin(), picture.bytes.end());
    m_held->bytes = m_heldBytes;
  }
}

void VideoGapFiller::BorrowFrom(PictureCutter& cutter) {
  m_lender = &cutter;
  cutter.LendTo(*this);
}

// The held picture is copied just before the cutter overwrites it, when the
// next picture has not reached the filler by then (the pictures between went).
void VideoGapFiller::BeforeOverwrite(std::span<const std::uint8_t> region) {
  if (!m_held || m_held->bytes.empty())
    return;
  const std::uint8_t* bytes = m_held->bytes.data();
  const std::less<const std::uint8_t*> before;
  if (before(bytes, region.data()) || !before(bytes, region.data() + region.size()))
    return;
  m_heldBytes.assign(m_held->bytes.begin(), m_held->bytes.end());
  m_held->bytes = m_heldBytes;
}

// Where the recording ends, nothing follows the last pictures to keep in step
// with: they go as they are.
void VideoGapFiller::End() {
  if (m_held)
    ReleaseHeld(false);
  m_next.End();
}

// The held anchor picture goes on. When the data after it was lost, so were
// the B-pictures shown right before it: without a clock it would be shown in
// their place, early. Pictures that repeat the one shown before take their
// place in front of it (a decoder predicts the anchor from them as from the
// picture they repeat).
void VideoGapFiller::ReleaseHeld(bool lossAfter) {
  const streams::Picture held = *m_held;
  m_held.reset();
  const std::int64_t period = Period();
  if (lossAfter && !held.restartShownPts && m_latestShown && period > 0) {
    const std::int64_t missing = held.pts - *m_latestShown - period;
    if (missing >= period / 2 && missing <= kMaxFilledTicks)
      Fill(*m_latestShown + period,
           static_cast<std::uint64_t>(std::llround(static_cast<double>(missing) / static_cast<double>(period))));
  }
  Place(held);
}

void VideoGapFiller::Place(const streams::Picture& picture) {
  // A stream without a clock shows its pictures one frame period apart: the
  // picture that starts again is shown at its time when as many pictures
  // stand in front of it as frame periods lie between it and the first.
  const std::int64_t period = Period();
  if (picture.restartShownPts && m_firstShown && period > 0) {
    const std::int64_t span = *picture.restartShownPts - *m_firstShown;
    const std::int64_t gap = span - static_cast<std::int64_t>(m_written) * period;
    if (gap >= period / 2 && gap <= kMaxFilledTicks) {
      const auto count =
          static_cast<std::uint64_t>(std::llround(static_cast<double>(gap) / static_cast<double>(period)));
      if (m_mode == Mode::Fill) {
        Fill(*m_latestShown + period, count);
      } else if (count > 0) {
        // Counted as if filled, so that the next gap is measured from here.
        m_written += count;
        m_listener.Mended({mending::Mend::Kind::VideoGap, mending::MendStream::Video, 0, *m_latestShown + period,
                           static_cast<std::int64_t>(count) * period, count});
      }
    }
  }
  if (!m_firstShown)
    m_firstShown = picture.restartShownPts.value_or(picture.pts);
  ++m_written;
  if (m_mode == Mode::Measure) {
    m_latestShown = m_latestShown ? std::max(*m_latestShown, picture.pts) : picture.pts;
    m_next.WritePicture(picture);
    return;
  }
  std::uint16_t bReference = 0;
  if (picture.codingType != codec::kPictureTypeB) {
    std::optional<codec::PictureCodingExtension> extension;
    ReadPicture(picture.bytes, m_anchorReference, &extension);
    m_coding = extension ? codec::SkippedPictureCodingOf(*extension) : codec::SkippedPictureCoding{};
  } else {
    ReadPicture(picture.bytes, bReference, nullptr); // a B-picture's coding is not repeated
  }
  // Decode times rise across the pictures made here too.
  streams::Picture placed = picture;
  if (m_written > 1 && placed.dts <= m_lastDts)
    placed.dts = m_lastDts + 1;
  placed.pts = std::max(placed.pts, placed.dts);
  m_latestShown = m_latestShown ? std::max(*m_latestShown, placed.pts) : placed.pts;
  m_lastDts = placed.dts;
  if (picture.codingType != codec::kPictureTypeB) {
    m_anchorShown = placed.pts;
    m_latestB.reset();
  } else if (!m_latestB || placed.pts > *m_latestB) {
    m_latestB = placed.pts;
    m_latestBReference = bReference;
  }
  m_next.WritePicture(placed);
}

// Data was lost after some of the B-pictures shown in front of the last
// anchor picture came: the last of them went, and without a clock the
// anchor would be shown in their place. B-pictures that show the anchor take
// it (they go where the lost ones went, in front of the anchor).
void VideoGapFiller::FillInFrontOfAnchor() {
  const std::int64_t period = Period();
  if (!m_latestB || !m_anchorShown || period <= 0 || !m_sequence)
    return;
  const std::int64_t missing = *m_anchorShown - *m_latestB - period;
  m_latestB.reset();
  if (missing < period / 2 || missing > kMaxFilledTicks)
    return;
  const auto count =
      static_cast<std::uint64_t>(std::llround(static_cast<double>(missing) / static_cast<double>(period)));
  constexpr auto kind = codec::SkippedPictureKind::ShowsNext;
  m_bPicture.resize(codec::SkippedPictureLength(*m_sequence, kind));
  const std::int64_t from = *m_anchorShown - static_cast<std::int64_t>(count) * period;
  std::uint64_t made = 0;
  for (; made < count; ++made) {
    const auto reference = static_cast<std::uint16_t>((m_latestBReference + 1 + made) % 1024);
    if (!MakeSkipped(m_bPicture, made == 0, reference, kind))
      break;
    streams::Picture skipped;
    skipped.bytes = m_bPicture;
    skipped.codingType = codec::kPictureTypeB;
    skipped.pts = from + static_cast<std::int64_t>(made) * period;
    skipped.dts = std::max(m_lastDts + 1, skipped.pts);
    skipped.pts = skipped.dts;
    m_lastDts = skipped.dts;
    ++m_written;
    m_next.WritePicture(skipped);
  }
  if (made > 0)
    m_listener.Mended({mending::Mend::Kind::VideoFilled, mending::MendStream::Video, 0, from,
                       static_cast<std::int64_t>(made) * period, made});
}

// The first skipped picture of a run is written whole; those after it, of the
// same sequence and coding, differ in their temporal_reference alone.
bool VideoGapFiller::MakeSkipped(std::vector<std::uint8_t>& picture, bool first, std::uint16_t reference,
                                 codec::SkippedPictureKind kind) const {
  if (picture.empty())
    return false;
  if (!first)
    return codec::RenumberSkippedPicture(picture, reference);
  return codec::WriteSkippedPicture(*m_sequence, m_coding, reference, picture, kind) != 0;
}

void VideoGapFiller::Fill(std::int64_t from, std::uint64_t count) {
  if (!m_sequence)
    return;
  m_picture.resize(codec::SkippedPictureLength(*m_sequence));
  std::uint64_t made = 0;
  for (; made < count; ++made) {
    const auto reference = static_cast<std::uint16_t>((m_anchorReference + 1) % 1024);
    if (!MakeSkipped(m_picture, made == 0, reference, codec::SkippedPictureKind::RepeatsLast))
      break;
    m_anchorReference = reference;
    streams::Picture skipped;
    skipped.bytes = m_picture;
    skipped.codingType = codec::kPictureTypeP;
    skipped.pts = from + static_cast<std::int64_t>(made) * Period();
    skipped.dts = std::max(m_lastDts + 1, skipped.pts - Period());
    skipped.pts = std::max(skipped.pts, skipped.dts);
    m_lastDts = skipped.dts;
    m_latestShown = std::max(*m_latestShown, skipped.pts);
    ++m_written;
    m_next.WritePicture(skipped);
  }
  if (made > 0)
    m_listener.Mended({mending::Mend::Kind::VideoFilled, mending::MendStream::Video, 0, from,
                       static_cast<std::int64_t>(made) * Period(), made});
}

} // namespace korvane::streams
