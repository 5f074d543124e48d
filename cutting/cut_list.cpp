#include "cutting/cut_list.h"

#include <algorithm>

namespace korvane::cutting {
namespace {

constexpr std::size_t kMostFieldDigits = 9; // a billion seconds is past any recording
constexpr std::size_t kMostDecimals = 9;
constexpr std::int64_t kSecondsPerMinute = 60;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::int64_t> WholeNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > kMostFieldDigits)
    return std::nullopt;
  std::int64_t value = 0;
  for (const char c : digits) {
    if (!IsDigit(c))
      return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "SS" or "SS.fff": ticks, rounded to the nearest; decimals up to mostDecimals.
std::optional<std::int64_t> SecondsTicks(std::string_view text, std::size_t mostDecimals) {
  const std::size_t point = text.find('.');
  const auto whole = WholeNumber(text.substr(0, point));
  if (!whole)
    return std::nullopt;
  std::int64_t ticks = *whole * kTicksPerSecond;
  if (point == std::string_view::npos)
    return ticks;
  const std::string_view decimals = text.substr(point + 1);
  if (decimals.empty() || decimals.size() > mostDecimals || !std::all_of(decimals.begin(), decimals.end(), IsDigit))
    return std::nullopt;
  // The fraction in nanoseconds, then in ticks, rounded.
  std::int64_t nanoseconds = 0;
  for (std::size_t i = 0; i < kMostDecimals; ++i)
    nanoseconds = nanoseconds * 10 + (i < decimals.size() ? decimals[i] - '0' : 0);
  constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
  ticks += (nanoseconds * kTicksPerSecond + kNanosecondsPerSecond / 2) / kNanosecondsPerSecond;
  return ticks;
}

void SortAndMerge(std::vector<TimeRange>& parts) {
  std::sort(parts.begin(), parts.end(), [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
  std::vector<TimeRange> merged;
  for (const TimeRange& part : parts) {
    if (!merged.empty() && part.start <= merged.back().end)
      merged.back().end = std::max(merged.back().end, part.end);
    else
      merged.push_back(part);
  }
  parts = std::move(merged);
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// Splits a line at blanks and tabs.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
      ++at;
    const std::size_t from = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t')
      ++at;
    if (at > from)
      fields.push_back(line.substr(from, at - from));
  }
  return fields;
}

// Text holds printable bytes, tabs and line ends; UTF-8 beyond ASCII is let be.
bool IsTextByte(unsigned char c) { return c >= 0x20 || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

bool CutList::Keeps(std::int64_t time) const {
  const auto after = std::upper_bound(kept.begin(), kept.end(), time,
                                      [](std::int64_t t, const TimeRange& part) { return t < part.start; });
  return after != kept.begin() && time < std::prev(after)->end;
}

CutList KeepingParts(std::vector<TimeRange> parts) {
  CutList list;
  list.asked = parts;
  SortAndMerge(parts);
  list.kept = std::move(parts);
  return list;
}

CutList RemovingParts(std::vector<TimeRange> parts) {
  CutList list;
  list.asked = parts;
  SortAndMerge(parts);
  std::int64_t from = 0;
  for (const TimeRange& removed : parts) {
    if (removed.start > from)
      list.kept.push_back({from, removed.start});
    from = std::max(from, removed.end);
  }
  if (from < kRecordingEnd)
    list.kept.push_back({from, kRecordingEnd});
  return list;
}

std::optional<std::int64_t> ParseTime(std::string_view text) {
  const std::size_t lastColon = text.rfind(':');
  if (lastColon == std::string_view::npos)
    return SecondsTicks(text, 3);
  const std::string_view secondsText = text.substr(lastColon + 1);
  const auto seconds = SecondsTicks(secondsText, 3);
  if (!seconds || std::min(secondsText.find('.'), secondsText.size()) > 2 ||
      *seconds >= kSecondsPerMinute * kTicksPerSecond)
    return std::nullopt; // SS after a colon: two digits at most, below 60
  const std::string_view front = text.substr(0, lastColon);
  const std::size_t firstColon = front.rfind(':');
  const auto minutes = WholeNumber(front.substr(firstColon == std::string_view::npos ? 0 : firstColon + 1));
  if (!minutes)
    return std::nullopt;
  std::int64_t ticks = *seconds + *minutes * kSecondsPerMinute * kTicksPerSecond;
  if (firstColon == std::string_view::npos)
    return ticks;
  const auto hours = WholeNumber(front.substr(0, firstColon));
  if (!hours || *minutes >= kSecondsPerMinute || front.size() - firstColon - 1 > 2)
    return std::nullopt;
  return ticks + *hours * kSecondsPerMinute * kSecondsPerMinute * kTicksPerSecond;
}

std::variant<std::vector<TimeRange>, CutListError> ParseParts(std::string_view text) {
  std::vector<TimeRange> parts;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = text.find(',', at);
    const std::string_view part = text.substr(at, comma == std::string_view::npos ? comma : comma - at);
    const std::size_t dash = part.find('-');
    const auto start = dash == std::string_view::npos ? std::nullopt : ParseTime(part.substr(0, dash));
    const auto end = dash == std::string_view::npos ? std::nullopt : ParseTime(part.substr(dash + 1));
    if (!start || !end)
      return CutListError{CutListError::Kind::BadPart, 0, std::string(part)};
    if (*end <= *start)
      return CutListError{CutListError::Kind::EmptyPart, 0, std::string(part)};
    if (parts.size() == kMostParts)
      return CutListError{CutListError::Kind::TooLarge, 0, std::string(part)};
    parts.push_back({*start, *end});
    if (comma == std::string_view::npos)
      return parts;
    at = comma + 1;
  }
}

std::variant<EdlParts, CutListError> ParseEdl(std::string_view text) {
  if (text.size() > kMostEdlBytes) // refused at the line the limit falls in
    return CutListError{CutListError::Kind::TooLarge,
                        static_cast<std::size_t>(std::count(text.begin(), text.begin() + kMostEdlBytes, '\n')) + 1,
                        {}};
  EdlParts edl;
  std::size_t number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t newline = text.find('\n', at);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    const std::string_view line = text.substr(at, end - at);
    ++number;
    if (!std::all_of(line.begin(), line.end(), [](char c) { return IsTextByte(static_cast<unsigned char>(c)); }))
      return CutListError{CutListError::Kind::NotText, number, {}};
    at = end + 1;
    const std::string_view trimmed = Trimmed(line);
    if (trimmed.empty())
      continue;
    const std::vector<std::string_view> fields = Fields(trimmed);
    const auto start = fields.size() == 3 ? SecondsTicks(fields[0], kMostDecimals) : std::nullopt;
    const auto stop = fields.size() == 3 ? SecondsTicks(fields[1], kMostDecimals) : std::nullopt;
    const auto action = fields.size() == 3 ? WholeNumber(fields[2]) : std::nullopt;
    if (!start || !stop || !action)
      return CutListError{CutListError::Kind::BadEdlLine, number, std::string(trimmed)};
    if (*action != 0 && *action != 3) {
      ++edl.ignoredLines;
      continue;
    }
    if (*stop < *start)
      return CutListError{CutListError::Kind::EmptyPart, number, std::string(trimmed)};
    if (*stop == *start)
      continue; // a mark with no length takes nothing out
    if (edl.removed.size() == kMostParts)
      return CutListError{CutListError::Kind::TooLarge, number, std::string(trimmed)};
    edl.removed.push_back({*start, *stop});
  }
  return edl;
}

} // namespace korvane::cutting
