#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace korvane::report {

// PTS values count a 90 kHz clock modulo 2^33.
inline constexpr std::int64_t kClockModulus = std::int64_t{1} << 33;
inline constexpr std::int64_t kTicksPerSecond = 90000;
// A step of more than this between consecutive time stamps of one stream is a
// jump; picture reordering moves video time stamps back by far less.
inline constexpr std::int64_t kJumpTicks = kTicksPerSecond;

// value modulo 2^33, in 0 .. 2^33 - 1.
constexpr std::int64_t Wrap33(std::int64_t value) { return value & (kClockModulus - 1); }
// The shorter way round the 33-bit clock from 0 to value: -2^32 .. 2^32 - 1.
constexpr std::int64_t Signed33(std::int64_t value) {
  const std::int64_t wrapped = Wrap33(value);
  return wrapped >= kClockModulus / 2 ? wrapped - kClockModulus : wrapped;
}

// A video time stamp field carries the low 32 bits of the PTS; bit 32 is the
// one that puts the time stamp within 2^31 ticks of reference.
std::int64_t WithBit32Nearest(std::uint32_t low32, std::int64_t reference);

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
  std::int64_t Epoch() const { return m_epoch; }         // the first PTS, 33 bits
  std::int64_t LatestPts() const { return m_latestPts; } // the latest PTS added, 33 bits
  std::int64_t Last() const { return m_continued; }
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
  std::int64_t m_latestPts = 0;
  std::int64_t m_continued = 0;
  std::int64_t m_earliest = 0;
  std::int64_t m_latest = 0;
  std::int64_t m_earliestBeforeJump = 0;
  std::uint64_t m_jumpCount = 0;
  std::array<TimeStampJump, kKeptJumps> m_jumps{};
};

} // namespace korvane::report
