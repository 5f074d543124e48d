#include "streams/picture_sequencer.h"

#include <algorithm>

#include "codec/start_code_search.h"

namespace korvane::streams {
namespace {

constexpr int kReferenceModulus = 1024; // temporal_reference has 10 bits
constexpr std::size_t kStartCodeBytes = 4;

// The shorter way from one temporal_reference to another.
int ReferenceStep(std::uint16_t to, std::uint16_t from) {
  const int step = (int{to} - int{from} + kReferenceModulus) % kReferenceModulus;
  return step >= kReferenceModulus / 2 ? step - kReferenceModulus : step;
}

// The format that a sequence header, and the sequence_extension behind it,
// give; none when the header breaks the syntax.
std::optional<codec::VideoFormat> FormatOf(std::span<const std::uint8_t> group) {
  if (group.size() < kStartCodeBytes)
    return std::nullopt;
  const auto header = codec::ParseSequenceHeader(group.data() + kStartCodeBytes, group.size() - kStartCodeBytes);
  if (!header)
    return std::nullopt;
  std::optional<codec::SequenceExtension> extension;
  const std::size_t prefixEnd = codec::FindPrefixEnd(group.data(), group.size(), kStartCodeBytes + 2);
  const std::size_t body = prefixEnd + 2;
  if (body <= group.size() && group[prefixEnd + 1] == codec::kExtensionStartCode)
    extension = codec::ParseSequenceExtension(group.data() + body, group.size() - body);
  return codec::DescribeVideo(*header, extension);
}

} // namespace

std::int64_t PictureSequencer::Frames(std::int64_t count) const {
  if (m_frameRate.numerator == 0)
    return 0;
  const std::int64_t ticks = count * 90000 * m_frameRate.denominator;
  const std::int64_t half = m_frameRate.numerator / 2;
  return (ticks >= 0 ? ticks + half : ticks - half) / m_frameRate.numerator;
}

void PictureSequencer::Cut(const CutPicture& cut) {
  if (!cut.sequenceHeader.empty())
    if (const auto format = FormatOf(cut.sequenceHeader))
      m_frameRate = format->frameRate;
  if (m_held) {
    // The picture after it in its group, with a time stamp of its own,
    // places it by their temporal_references.
    CutPicture held = m_held->cut;
    held.bytes = m_held->bytes;
    held.sequenceHeader = m_held->sequenceHeader;
    if (cut.pts && !cut.groupOfPictures && !cut.afterLoss)
      held.pts = *cut.pts - Frames(ReferenceStep(cut.header.temporalReference, held.header.temporalReference));
    Sequence(held);
    m_held.reset();
  }
  // A group's first picture without a time stamp is placed from the end of
  // the group before, which is known only when that group was seen from its
  // start and lost none of its pictures; else it waits for the next picture.
  if (!cut.pts && cut.groupOfPictures && (!m_groupSeenWhole || m_lossInGroup) && !cut.afterLoss) {
    m_held.emplace();
    m_held->cut = cut;
    m_held->bytes.assign(cut.bytes.begin(), cut.bytes.end());
    m_held->sequenceHeader.assign(cut.sequenceHeader.begin(), cut.sequenceHeader.end());
    return;
  }
  Sequence(cut);
}

void PictureSequencer::Sequence(const CutPicture& cut) {
  if (cut.afterLoss)
    m_started = false;
  std::optional<std::int64_t> restart;
  const std::optional<std::int64_t> pts = PresentationTime(cut);
  if (!pts) {
    LeftOut();
    return;
  }
  if (m_started) {
    if (IsLeadingPicture(cut)) {
      if (m_restartAfterLoss)
        LeftOut();
      return;
    }
  } else if (!Start(cut, *pts)) {
    LeftOut();
    return;
  } else {
    restart = m_restartShown;
  }
  Picture picture;
  picture.bytes = cut.bytes;
  picture.codingType = cut.header.codingType;
  picture.key = cut.header.codingType == codec::kPictureTypeI;
  picture.pts = *pts;
  picture.dts = DecodeTime(cut, picture.pts);
  picture.restartShownPts = restart;
  m_latestShown = m_latestShown ? std::max(*m_latestShown, picture.pts) : picture.pts;
  if (m_mends && cut.lostEnd)
    m_mends->Mended({mending::Mend::Kind::PictureDamaged, mending::MendStream::Video, 0, picture.pts, 0, 1});
  m_queue.TakePicture(picture);
}

// A picture not handed on once the output has begun: it came after lost bytes
// and cannot be placed or decoded.
void PictureSequencer::LeftOut() {
  if (m_mends && m_everStarted)
    m_mends->Mended({mending::Mend::Kind::PicturesDropped, mending::MendStream::Video, 0,
                     m_latestShown.value_or(0) + Frames(1), 0, 1});
}

std::optional<std::int64_t> PictureSequencer::PresentationTime(const CutPicture& cut) {
  if (cut.groupOfPictures) { // temporal_reference counts from 0 again
    // A group that lost pictures does not tell where it ends: the latest of
    // its pictures may be among those lost.
    if (m_groupLatest && !m_lossInGroup) {
      m_anchorPts = *m_groupLatest + Frames(1);
      m_anchorReference = 0;
    } else {
      m_anchorPts.reset();
    }
    m_groupLatest.reset();
    m_lossInGroup = false;
    m_groupSeenWhole = true;
  }
  m_lossInGroup = m_lossInGroup || (m_clock && cut.afterLoss);
  const std::uint16_t reference = cut.header.temporalReference;
  std::optional<std::int64_t> pts = cut.pts;
  if (m_clock) {
    std::optional<std::int64_t> expected = m_breakExpected;
    if (m_anchorPts)
      expected = *m_anchorPts + Frames(ReferenceStep(reference, m_anchorReference));
    if (cut.afterLoss && !m_lossSinceStamp) // roughly where the pictures after the break go on
      m_breakExpected = m_groupLatest ? *m_groupLatest + Frames(1) : expected;
    m_lossSinceStamp = m_lossSinceStamp || cut.afterLoss;
    if (m_lossSinceStamp) { // nothing is placed from a picture before the break
      m_anchorPts.reset();
      m_groupLatest.reset();
    }
    if (pts) {
      pts = m_clock->Stamp(mending::MendStream::Video, *pts, expected, m_lossSinceStamp);
      m_lossSinceStamp = false;
      m_breakExpected.reset();
    }
  }
  if (pts) {
    m_anchorPts = pts;
    m_anchorReference = reference;
  } else if (m_anchorPts) {
    pts = *m_anchorPts + Frames(ReferenceStep(reference, m_anchorReference));
  } else {
    return std::nullopt;
  }
  m_groupLatest = m_groupLatest ? std::max(*m_groupLatest, *pts) : *pts;
  return pts;
}

bool PictureSequencer::Start(const CutPicture& cut, std::int64_t pts) {
  if (cut.header.codingType != codec::kPictureTypeI)
    return false;
  // The output starts at an I-picture behind a sequence header; after lost
  // bytes it starts again at the next I-picture, which the sequence header
  // kept from the start describes where the picture has none of its own.
  if (cut.sequenceHeader.empty() && !m_everStarted)
    return false;
  const std::optional<codec::VideoFormat> format =
      FormatOf(cut.sequenceHeader.empty() ? std::span<const std::uint8_t>(m_sequenceHeader) : cut.sequenceHeader);
  if (!format)
    return false;
  const auto& group = cut.groupOfPictures;
  m_leadingOpen = !(group && group->closedGop && !group->brokenLink);
  m_startReference = cut.header.temporalReference;
  const std::int64_t firstShown = m_leadingOpen ? pts : pts - Frames(m_startReference);
  m_firstDts = firstShown - Frames(1);
  m_restartShown = firstShown;
  m_anchorBeforePts.reset();
  if (!cut.sequenceHeader.empty())
    m_sequenceHeader.assign(cut.sequenceHeader.begin(), cut.sequenceHeader.end());
  m_started = true;
  m_restartAfterLoss = m_everStarted;
  m_everStarted = true;
  m_queue.VideoStarts({*format, m_sequenceHeader}, firstShown);
  return true;
}

// A B-picture of the start's open group that is shown before the start.
bool PictureSequencer::IsLeadingPicture(const CutPicture& cut) {
  if (cut.header.codingType != codec::kPictureTypeB) {
    m_leadingOpen = false;
    return false;
  }
  return m_leadingOpen && ReferenceStep(cut.header.temporalReference, m_startReference) < 0;
}

std::int64_t PictureSequencer::DecodeTime(const CutPicture& cut, std::int64_t& pts) {
  std::int64_t dts = pts;
  if (cut.header.codingType != codec::kPictureTypeB) {
    dts = m_anchorBeforePts.value_or(m_firstDts);
    m_anchorBeforePts = pts;
  }
  if (m_lastDts && dts <= *m_lastDts)
    dts = *m_lastDts + 1;
  pts = std::max(pts, dts);
  m_lastDts = dts;
  return dts;
}

} // namespace korvane::streams
