#include "cutting/cut_filter.h"

#include <algorithm>

namespace korvane::cutting {

std::int64_t CutFilter::Frames(std::int64_t count) const {
  if (m_frameRate.numerator == 0)
    return 0;
  const std::int64_t ticks = count * kTicksPerSecond * m_frameRate.denominator;
  return (ticks + m_frameRate.numerator / 2) / m_frameRate.numerator;
}

void CutFilter::Begin(const streams::StreamSet& streams) {
  m_hasVideo = streams.video.has_value();
  if (streams.video)
    m_frameRate = streams.video->format.frameRate;
  m_next.Begin(streams);
}

void CutFilter::WritePicture(const streams::Picture& picture) {
  const std::optional<PictureLayout> layout = LayoutOf(picture.bytes);
  if (layout && layout->sequenceHeader) {
    const std::size_t end = layout->groupOfPictures.value_or(layout->picture);
    m_sequenceHeader.assign(picture.bytes.begin() + static_cast<std::ptrdiff_t>(*layout->sequenceHeader),
                            picture.bytes.begin() + static_cast<std::ptrdiff_t>(end));
  }
  const bool first = !m_origin;
  if (first)
    m_origin = picture.restartShownPts.value_or(picture.pts);
  // A group is decided at its I-picture; the first picture starts one whatever stands in front of it.
  if (picture.key && layout && (layout->groupOfPictures || first))
    GroupStarts(picture, *layout);
  m_latest = m_latest ? std::max(*m_latest, picture.pts) : picture.pts;
  if (m_inPart) {
    if (m_dropLeading && !m_joinNext && picture.codingType == codec::kPictureTypeB && picture.pts < m_joinPts)
      return; // refers to a picture before the join
    if (picture.codingType != codec::kPictureTypeB && !m_joinNext)
      m_dropLeading = false;
    m_partLatest = m_partLatest ? std::max(*m_partLatest, picture.pts) : picture.pts;
    PassPicture(picture, layout);
  }
  ReleaseAudio(false);
}

void CutFilter::GroupStarts(const streams::Picture& picture, const PictureLayout& layout) {
  // Every picture of the groups before has come: all shown before this
  // group's pictures is known kept or cut.
  if (m_latest)
    m_decided = *m_latest + Frames(1);
  const bool keep = m_cuts.Keeps(picture.pts - *m_origin);
  if (keep == m_inPart)
    return;
  if (!keep) {
    EndPart();
    return;
  }
  const bool closed = ClosedGroup(picture.bytes, layout);
  Part part;
  // A closed group's leading B-pictures stay, shown from temporal_reference 0
  // on; where the pictures start (again) the sequencer has said where.
  part.shownStart = closed ? picture.pts - Frames(layout.temporalReference) : picture.pts;
  if (picture.restartShownPts)
    part.shownStart = *picture.restartShownPts;
  // The output begins where the whole recording's output would, and each
  // part goes on where the one before ends.
  part.shift = *m_origin - part.shownStart;
  if (!m_parts.empty()) {
    const Part& before = m_parts.back();
    part.shift = *before.shownEnd + before.shift - part.shownStart;
  }
  m_parts.push_back(part);
  m_summary.parts.push_back({part.shownStart - *m_origin, part.shownStart - *m_origin, part.shownStart + part.shift});
  m_inPart = true;
  m_partLatest.reset();
  m_dropLeading = !closed;
  m_joinPts = picture.pts;
  m_joinNext = true;
  m_markJoin = !closed && layout.groupOfPictures.has_value();
}

void CutFilter::EndPart() {
  if (!m_inPart)
    return;
  Part& part = m_parts.back();
  part.shownEnd = *m_partLatest + Frames(1);
  m_summary.parts.back().sourceEnd = *part.shownEnd - *m_origin;
  m_inPart = false;
}

void CutFilter::PassPicture(const streams::Picture& picture, const std::optional<PictureLayout>& layout) {
  const Part& part = m_parts.back();
  streams::Picture out = picture;
  out.pts += part.shift;
  out.dts += part.shift;
  if (out.restartShownPts)
    *out.restartShownPts += part.shift;
  if (m_joinNext) {
    // Decoded one frame period before the part's first picture is shown,
    // as a start is.
    out.dts = part.shownStart + part.shift - Frames(1);
    out.restartShownPts = part.shownStart + part.shift;
    if (m_markJoin && layout) {
      JoinPicture(picture.bytes, *layout, m_sequenceHeader, m_joined);
      out.bytes = m_joined;
    }
    m_joinNext = false;
    m_next.PartBegins(part.shownStart + part.shift);
    if (!m_summary.firstShownPts)
      m_summary.firstShownPts = part.shownStart + part.shift;
  }
  if (m_lastDts && out.dts <= *m_lastDts)
    out.dts = *m_lastDts + 1;
  out.pts = std::max(out.pts, out.dts);
  m_lastDts = out.dts;
  m_next.WritePicture(out);
}

void CutFilter::WriteAudioFrame(const streams::AudioFrame& frame) {
  // The frames' buffers go round: no allocation per frame once the hold is full.
  HeldFrame held{{}, frame.pts, frame.duration};
  if (!m_spare.empty()) {
    held.bytes = std::move(m_spare.back());
    m_spare.pop_back();
  }
  held.bytes.assign(frame.bytes.begin(), frame.bytes.end());
  m_heldBytes += held.bytes.size();
  m_held.push_back(std::move(held));
  ReleaseAudio(false);
}

void CutFilter::ReleaseAudio(bool everything) {
  // Within a part every time shown up to the end of its latest picture is
  // kept: the group that will end the part shows its first picture after it.
  std::optional<std::int64_t> horizon = m_decided;
  if (m_inPart && m_latest)
    horizon = std::max(horizon.value_or(*m_latest), *m_latest + Frames(1));
  while (!m_held.empty()) {
    const HeldFrame& frame = m_held.front();
    const bool decided = horizon && frame.pts + 2 * frame.duration <= *horizon;
    if (!everything && !decided && m_heldBytes <= kHoldBytes && m_hasVideo)
      return;
    if (m_hasVideo)
      TakeAudio(frame);
    else
      TakeAudioAlone(frame);
    m_heldBytes -= frame.bytes.size();
    m_spare.push_back(std::move(m_held.front().bytes));
    m_held.pop_front();
  }
}

void CutFilter::TakeAudio(const HeldFrame& frame) {
  const std::int64_t time = frame.pts;
  const std::int64_t duration = frame.duration;
  while (m_audioPart < m_parts.size()) {
    const Part& part = m_parts[m_audioPart];
    if (!m_audioInPart) {
      if (!m_audioEnd) {
        // The output's first frame: the one that overlaps its first picture.
        if (time + duration <= part.shownStart)
          return;
        m_audioError = 0;
      } else {
        // Where the audio before ends, in the part's own time: the frame
        // nearest it goes on from there.
        const std::int64_t joinAt = *m_audioEnd - part.shift;
        if (2 * time < 2 * joinAt - duration)
          return;
        m_audioError = joinAt - time;
      }
      m_audioInPart = true;
    }
    // A frame that would end more than half a frame after the part's last
    // picture belongs to the next part, if any.
    if (part.shownEnd && 2 * (time + m_audioError) + duration > 2 * *part.shownEnd) {
      ++m_audioPart;
      m_audioInPart = false;
      continue;
    }
    const streams::AudioFrame out{frame.bytes, time + part.shift + m_audioError, duration};
    if (!m_summary.firstAudioPts)
      m_summary.firstAudioPts = out.pts;
    m_audioEnd = out.pts + duration;
    m_next.WriteAudioFrame(out);
    return;
  }
}

// A recording without pictures is cut by its audio frames' own times, from
// the first frame on: a frame is kept when its middle is, the kept frames
// following one another.
void CutFilter::TakeAudioAlone(const HeldFrame& frame) {
  if (!m_origin)
    m_origin = frame.pts;
  m_latest = frame.pts + frame.duration;
  if (!m_cuts.Keeps(frame.pts + frame.duration / 2 - *m_origin)) {
    m_audioInPart = false;
    return;
  }
  const std::int64_t at = m_audioEnd.value_or(frame.pts);
  if (!m_summary.firstAudioPts)
    m_summary.firstAudioPts = at;
  if (!m_audioInPart)
    m_summary.parts.push_back({frame.pts - *m_origin, frame.pts - *m_origin, at});
  m_audioInPart = true;
  m_summary.parts.back().sourceEnd = frame.pts + frame.duration - *m_origin;
  m_audioEnd = at + frame.duration;
  m_next.WriteAudioFrame({frame.bytes, at, frame.duration});
}

void CutFilter::FindOutside() {
  if (!m_origin || !m_latest)
    return;
  const std::int64_t length = *m_latest + (m_hasVideo ? Frames(1) : 0) - *m_origin;
  m_summary.recordingLength = length;
  for (const TimeRange& asked : m_cuts.asked)
    if (asked.start >= length) {
      m_summary.outside = asked;
      return;
    }
}

void CutFilter::End() {
  EndPart();
  ReleaseAudio(true);
  FindOutside();
  m_next.End();
}

} // namespace korvane::cutting
