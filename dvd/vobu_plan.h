#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvane::dvd {

// DVD-Video wants a VOBU to last 0.4 to 1.0 s, and each begins with a group of
// pictures. A VOBU begins at the first GOP, then at each GOP that begins at
// least 0.4 s after the VOBU's own start: shorter GOPs are joined, a GOP longer
// than 1.0 s stays one VOBU (the stream's GOPs cannot be cut without
// re-encoding), and is counted.
class VobuPlanner {
public:
  static constexpr std::int64_t kShortest = 36'000; // 0.4 s in 90 kHz ticks
  static constexpr std::int64_t kLongest = 90'000;  // 1.0 s

  // A GOP begins with the picture shown at pts: true when it begins a VOBU,
  // as it always does when force is given.
  bool GopStarts(std::int64_t pts, bool force = false);
  // The last picture's display ends at pts.
  void End(std::int64_t pts);

  std::uint64_t Count() const { return m_count; }
  std::uint64_t LongerThanLongest() const { return m_longCount; }
  std::int64_t Longest() const { return m_longest; }

private:
  void Close(std::int64_t end);

  std::optional<std::int64_t> m_start; // of the VOBU going on
  std::uint64_t m_count = 0;
  std::uint64_t m_longCount = 0;
  std::int64_t m_longest = 0;
};

// Chapter marks at the VOBU starts nearest each multiple of an interval, in
// ticks from the first VOBU's start, which is the first chapter. Two
// multiples nearest to the same VOBU give one chapter; a title holds at most
// 99. Marks are chosen as the VOBUs come, so only the marks are kept.
class ChapterPicker {
public:
  static constexpr std::size_t kMostChapters = 99;

  // interval 0: the first chapter only.
  explicit ChapterPicker(std::int64_t interval) : m_interval(interval) {}

  void VobuStarts(std::int64_t pts);
  // The recording's shown pictures end at pts: multiples up to there go to
  // the last VOBU start, if it is the nearest.
  void End(std::int64_t pts);
  // A chapter at the VOBU that begins at pts, besides those of the interval.
  void MarkAt(std::int64_t pts);

  const std::vector<std::int64_t>& Chapters() const { return m_chapters; }

private:
  void Mark(std::int64_t time);

  std::int64_t m_interval;
  std::optional<std::int64_t> m_first;
  std::optional<std::int64_t> m_previous; // the latest VOBU start, from the first
  std::int64_t m_nextTarget = 0;
  std::vector<std::int64_t> m_chapters;
};

} // namespace korvane::dvd
