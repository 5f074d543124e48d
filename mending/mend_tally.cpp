/*
 * Adds each mend to the sums of its stream, then joins it to the latest record or starts a new
 * one. The sums come first, so joined mends enter them too, whereas the counts by kind rise only
 * with a new record. The total is added up from those counts and so includes records past the cap.
 */
#include "mending/mend_tally.h"

namespace korvane::mending {
namespace {

// Whether mend goes on the one before: the same kind in the same stream, the
// one right after it.
bool Continues(const Mend& before, const Mend& mend) {
  if (before.kind != mend.kind || before.stream != mend.stream)
    return false;
  switch (mend.kind) {
  case Mend::Kind::AudioLeftOut:
    // Allows half an average frame of slack past the end: 2 frames totalling 4320 ticks from time
    // 0 take in a mend up to 5400.
    return mend.time <= before.time + before.amount + before.amount / static_cast<std::int64_t>(before.frames) / 2;
  case Mend::Kind::PicturesDropped: return true; // the pictures of one break, nothing else mended between
  default: return false;
  }
}

} // namespace

void MendTally::Mended(const Mend& mend) {
  m_any = true;
  Sums& sums = m_sums[static_cast<std::size_t>(mend.stream)];
  const auto amount = static_cast<std::uint64_t>(mend.amount > 0 ? mend.amount : 0);
  switch (mend.kind) {
  case Mend::Kind::BytesSkipped:
    sums.bytesSkipped += amount;
    ++sums.skippedStretches;
    break;
  case Mend::Kind::PacketsLost: sums.packetsLost += amount; break;
  case Mend::Kind::PacketRepeated: ++sums.packetsRepeated; break;
  case Mend::Kind::AudioFilled:
  case Mend::Kind::VideoFilled:
    ++sums.gaps;
    sums.gapTicks += mend.amount;
    (mend.kind == Mend::Kind::AudioFilled ? sums.silentFrames : sums.picturesRepeated) += mend.frames;
    break;
  case Mend::Kind::VideoGap:
    ++sums.gaps;
    sums.gapTicks += mend.amount;
    break;
  case Mend::Kind::AudioLeftOut: sums.framesLeftOut += mend.frames; break;
  case Mend::Kind::ClockJump:
  case Mend::Kind::NewClock: ++sums.clockJumps; break;
  case Mend::Kind::PicturesDropped: sums.picturesLeftOut += mend.frames; break;
  case Mend::Kind::PictureDamaged: ++sums.picturesDamaged; break;
  case Mend::Kind::AudioFrameBroken: ++sums.framesBroken; break;
  }
  if (m_last && Continues(*m_last, mend)) {
    m_last->amount += mend.amount;
    m_last->frames += mend.frames;
    // Past the cap the last kept record belongs to an earlier mend and must not be overwritten.
    if (m_lastKept)
      m_records.back() = *m_last;
    return;
  }
  // Set even when the record is not kept, so that later mends can join it instead of counting
  // anew.
  m_last = mend;
  ++m_counts[static_cast<std::size_t>(mend.kind)];
  m_lastKept = m_records.size() < kMaxKept;
  if (m_lastKept)
    m_records.push_back(mend);
  else
    m_cut = true;
}

std::uint64_t MendTally::Count() const {
  std::uint64_t count = 0;
  for (const std::uint64_t each : m_counts)
    count += each;
  return count;
}

} // namespace korvane::mending
