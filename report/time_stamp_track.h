#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "timeline/clock.h"
#include "timeline/unwrapped_clock.h"

namespace korvane::report {

using timeline::kClockModulus;
using timeline::kTicksPerSecond;
using timeline::Signed33;
using timeline::Wrap33;

// A step of more than this between consecutive time stamps of one stream is a
// jump; picture reordering moves video time stamps back by far less.
inline constexpr std::int64_t kJumpTicks = kTicksPerSecond;

// A jump between two consecutive time stamps of one stream.
struct TimeStampJump {
  std::uint64_t byte = 0; // offset of the packet with the time stamp after the jump
  std::int64_t from = 0;  // the time stamp before it, in ticks from the stream's first
  std::int64_t step = 0;  // ticks, negative backwards
};

// The time stamps of one stream in file order, each continued from the one
// before it the shorter way round the clock, so that wraps of 2^33 leave no
// seam. Values are ticks from the stream's first time stamp (its epoch).
class TimeStampTrack {
public:
  static constexpr std::size_t kKeptJumps = 64;

  void Add(std::int64_t pts, std::uint64_t byte);
  // Moves the epoch by ticks, modulo 2^33, and every value with it.
  void MoveEpoch(std::int64_t ticks);

  bool Empty() const { return m_count == 0; }
  std::int64_t Epoch() const { return m_epoch; }                   // the first PTS, 33 bits
  std::int64_t LatestPts() const { return m_clock.LatestStamp(); } // the latest PTS added, 33 bits
  std::int64_t Last() const { return m_clock.Latest(); }
  std::int64_t Earliest() const { return m_earliest; }
  std::int64_t Latest() const { return m_latest; }
  // The earliest of the time stamps before the first jump: where the stream
  // begins to be presented, whatever jumps come later.
  std::int64_t EarliestBeforeFirstJump() const { return m_earliestBeforeJump; }

  std::uint64_t JumpCount() const { return m_jumpCount; }
  // The first kKeptJumps of them.
  std::span<const TimeStampJump> Jumps() const;

private:
  std::uint64_t m_count = 0;
  std::int64_t m_epoch = 0;
  timeline::UnwrappedClock m_clock; // the time stamps continued, from 0 at the epoch
  std::int64_t m_earliest = 0;
  std::int64_t m_latest = 0;
  std::int64_t m_earliestBeforeJump = 0;
  std::uint64_t m_jumpCount = 0;
  std::array<TimeStampJump, kKeptJumps> m_jumps{};
};

} // namespace korvane::report
