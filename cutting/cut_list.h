#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane::cutting {

inline constexpr std::int64_t kTicksPerSecond = 90000;
// The end of a part that runs to the end of the recording.
inline constexpr std::int64_t kRecordingEnd = std::numeric_limits<std::int64_t>::max();

// A stretch of the recording in 90 kHz ticks from its first picture shown:
// from start up to, not including, end.
struct TimeRange {
  std::int64_t start = 0;
  std::int64_t end = 0;

  bool operator==(const TimeRange&) const = default;
};

// The parts of a recording that an output keeps, in order of time, none
// overlapping or touching another; and the parts as they were asked for
// (kept or removed), to name one that lies beyond the recording.
struct CutList {
  std::vector<TimeRange> kept;
  std::vector<TimeRange> asked;

  bool Keeps(std::int64_t time) const;
};

// Merges overlapping, touching and unordered parts into the parts kept.
CutList KeepingParts(std::vector<TimeRange> parts);
// Everything but the parts given (merged first), up to the recording's end.
CutList RemovingParts(std::vector<TimeRange> parts);

// Why a list of parts was refused; text is the part or line as given.
struct CutListError {
  enum class Kind {
    BadPart,    // not START-END, or a time not [[HH:]MM:]SS[.fff]
    EmptyPart,  // END not after START
    BadEdlLine, // not "START END ACTION" with times in seconds
    NotText,    // bytes that no text file holds (a NUL, control bytes)
    TooLarge,   // more than kMostEdlBytes, or more than kMostParts parts
  };
  Kind kind = Kind::BadPart;
  std::size_t line = 0; // EDL: the line, from 1
  std::string text;

  bool operator==(const CutListError&) const = default;
};

inline constexpr std::size_t kMostEdlBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMostParts = 10000;

// "[[HH:]MM:]SS[.fff]": minutes and seconds below 60 when a larger unit
// stands in front, at most three decimals; ticks, or nothing.
std::optional<std::int64_t> ParseTime(std::string_view text);

// "START-END[,START-END...]" as --keep and --remove take it.
std::variant<std::vector<TimeRange>, CutListError> ParseParts(std::string_view text);

// An edit decision list as MPlayer, Kodi and comskip write it: one
// "START END ACTION" line each, times in seconds, blanks or tabs between.
// ACTION 0 (cut) and 3 (commercial break) are taken out; lines of other
// actions are counted and otherwise left alone. Blank lines are passed over.
struct EdlParts {
  std::vector<TimeRange> removed;
  std::size_t ignoredLines = 0; // of actions other than 0 and 3
};
std::variant<EdlParts, CutListError> ParseEdl(std::string_view text);

} // namespace korvane::cutting
