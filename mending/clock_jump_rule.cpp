#include "mending/clock_jump_rule.h"

#include <cstdlib>

namespace korvane::mending {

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

  std::optional<Pending>& mine = m_pending[self];
  if (mine && std::llabs(step - mine->step) < kStepTicks) {
    // The other stream found this jump first: both close it alike.
    offset = mine->offset;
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
