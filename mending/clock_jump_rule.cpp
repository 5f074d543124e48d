#include "mending/clock_jump_rule.h"

#include <cstdlib>

namespace korvane::mending {
namespace {

// Video time stamps carry the low 32 bits of the clock only, bit 32 is taken
// from the audio; after a new clock the two may part by 2^32 ticks. Two steps
// are alike when they differ by less than the tolerance modulo 2^32; answers
// the whole turns of 2^32 between them.
std::optional<std::int64_t> Alike(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t kVideoWrap = std::int64_t{1} << 32;
  std::int64_t difference = (a - b) % kVideoWrap;
  if (difference > kVideoWrap / 2)
    difference -= kVideoWrap;
  else if (difference < -kVideoWrap / 2)
    difference += kVideoWrap;
  if (std::llabs(difference) >= ClockJumpRule::kStepTicks)
    return std::nullopt;
  return (a - b) - difference;
}

} // namespace

std::int64_t ClockJumpRule::Stamp(MendStream stream, std::int64_t stamp, std::optional<std::int64_t> expected,
                                  bool lossBefore) {
  const std::size_t self = Index(stream);
  const std::size_t other = 1 - self;
  std::int64_t& offset = m_offset[self];
  if (!expected)
    return stamp - offset;
  const std::int64_t step = stamp - offset - *expected;
  if (std::llabs(step) < kStepTicks)
    return stamp - offset;

  // Bit 32 of a video time stamp is taken from the audio clock; around a new
  // clock it may be taken from the old one first. A step of whole turns of
  // 2^32 is that, not a jump of the clock.
  if (stream == MendStream::Video)
    if (const std::optional<std::int64_t> turns = Alike(step, 0); turns && *turns != 0) {
      offset += *turns;
      return stamp - offset;
    }

  std::optional<Pending>& mine = m_pending[self];
  const std::optional<std::int64_t> turns = mine ? Alike(step, mine->step) : std::nullopt;
  if (turns) {
    // The other stream found this jump first: both close it alike, to the
    // tick of their offset before it.
    offset = mine->offset + *turns;
    mine.reset();
    return stamp - offset;
  }
  if (lossBefore && step > 0 && step <= kMaxGapTicks)
    return stamp - offset; // a gap: the time went with the data

  const std::int64_t closedAt = *expected;
  offset += step;
  m_pending[other] = Pending{step, offset};
  mine.reset();
  m_listener.Mended(
      {lossBefore ? Mend::Kind::NewClock : Mend::Kind::ClockJump, MendStream::Both, 0, closedAt, step, 0});
  return stamp - offset;
}

} // namespace korvane::mending
