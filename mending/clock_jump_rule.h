#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "mending/mend.h"

namespace korvane::mending {

// Tells a clock that jumped from time lost with the data, and closes jumps.
//
// Each stream hands in its time stamps, with the time its own units say the
// stamp should have (the audio frames before it, the pictures' temporal
// references) and whether data of the stream was lost since its last stamp.
// A step of the stamp from that time by less than kStepTicks is no matter
// here (gaps of lost frames stay gaps; the filler and the outputs keep them).
// A larger step is
//   - a clock jump when nothing was lost: the receiver's clock moved, the
//     data is all there; the output's clock goes on from where it was;
//   - a gap when data was lost and the step goes forward by at most
//     kMaxGapTicks: the time went with the data and stays a gap;
//   - a new clock (a channel change) when data was lost and the step goes
//     back or further forward: closed as a jump.
// Both streams move alike in a jump. The step the first stream finds closes
// the other stream's as well once that stream shows it (within
// kStepTicks), so that the two keep the offset they had to the tick.
class ClockJumpRule {
public:
  static constexpr std::int64_t kStepTicks = std::int64_t{2} * 90000;
  static constexpr std::int64_t kMaxGapTicks = std::int64_t{60} * 90000;

  explicit ClockJumpRule(MendListener& listener) : m_listener(listener) {}

  // stamp on the unwrapped time line; answers it on the output's.
  std::int64_t Stamp(MendStream stream, std::int64_t stamp, std::optional<std::int64_t> expected, bool lossBefore);

private:
  struct Pending {
    std::int64_t step = 0;   // of the stamps, on the time line
    std::int64_t offset = 0; // the offset after it
  };
  static std::size_t Index(MendStream stream) { return stream == MendStream::Audio ? 1 : 0; }

  MendListener& m_listener;
  std::array<std::int64_t, 2> m_offset{};            // taken from each stream's stamps
  std::array<std::optional<Pending>, 2> m_pending{}; // a jump the other stream found, not yet seen here
};

} // namespace korvane::mending
