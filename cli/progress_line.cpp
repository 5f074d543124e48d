/*
 * Lays out one line of progress as plain text that fits a terminal's width. LayoutProgressLine
 * gets the percentage or megabytes, the speed and the time left from Figures, drops figures from
 * the end until a short name and a small bar fit, and shares the remaining width between name and
 * bar. Everything comes from the snapshot passed in, so nothing is carried from one redraw to the
 * next.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace korvane::cli {
namespace {

constexpr std::size_t kShortestName = 12;
constexpr std::size_t kNarrowestBar = 10;
constexpr double kBytesPerMegabyte = 1e6;
constexpr double kSecondsBeforeSpeed = 0.25; // too early, the speed says nothing yet

std::string Format(const char* pattern, double value) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Both forms are seven characters wide up to ten hours: 3599 gives "  59:59" and 3600 gives
// "1:00:00".
std::string Clock(double seconds) {
  const auto whole = std::llround(seconds);
  char text[32];
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%4lld:%02lld", whole / 60, whole % 60);
  return text;
}

// Needs a total above zero, which the callers check. The cap keeps bar and percentage at full if
// more is read than the total said.
double Fraction(const ProgressSnapshot& snapshot) {
  return std::min(1.0, static_cast<double>(snapshot.done) / static_cast<double>(snapshot.total));
}

// Whole percent, rounded down: 100% only once everything is done.
std::string Percent(double fraction) {
  char text[8];
  std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(fraction * 100.0));
  return text;
}

// Each figure keeps its width from redraw to redraw, blank until it is
// known, so the bar does not jump.
std::vector<std::string> Figures(const ProgressSnapshot& snapshot) {
  const double megabytes = static_cast<double>(snapshot.done) / kBytesPerMegabyte;
  // Asking for done above zero also keeps the rate above zero, by which the time left is divided.
  const bool timed = snapshot.seconds >= kSecondsBeforeSpeed && snapshot.done > 0;
  const double rate = timed ? megabytes / snapshot.seconds : 0.0;
  std::vector<std::string> figures;
  figures.push_back(snapshot.total > 0 ? Percent(Fraction(snapshot)) : Format("%8.1f MB", megabytes));
  figures.push_back(timed ? Format("%6.1f MB/s", rate) : std::string(11, ' '));
  if (snapshot.total > 0) {
    // Capped before subtracting, as the unsigned difference would wrap to a huge number once done
    // passed total.
    const std::uint64_t left = snapshot.total - std::min(snapshot.total, snapshot.done);
    figures.push_back(timed ? Clock(static_cast<double>(left) / kBytesPerMegabyte / rate) + " left"
                            : std::string(12, ' '));
  }
  return figures;
}

std::string Joined(const std::vector<std::string>& figures) {
  std::string text;
  for (const std::string& figure : figures)
    text += (text.empty() ? "" : "  ") + figure;
  return text;
}

// Keeps the end of a name, where a path says most, and marks the cut. A cut
// never falls inside a UTF-8 sequence.
std::string ShortenFromFront(std::string_view name, std::size_t room) {
  if (name.size() <= room)
    return std::string(name);
  if (room <= 3)
    return std::string(room, '.');
  // Three bytes go to the dots: a 20-byte name in a room of 12 is cut at byte 11 and keeps its
  // last 9. Skipping continuation bytes can leave the result shorter than the room.
  std::size_t from = name.size() - (room - 3);
  while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80)
    ++from;
  return "..." + std::string(name.substr(from));
}

std::string Bar(double fraction, std::size_t cells) {
  const auto filled = static_cast<std::size_t>(fraction * static_cast<double>(cells));
  std::string bar(1, '[');
  bar.append(filled, '#').append(cells - filled, '.').append(1, ']');
  return bar;
}

} // namespace

std::string LayoutProgressLine(const ProgressSnapshot& snapshot, std::size_t columns) {
  if (columns < 2)
    return {};
  const std::size_t width = columns - 1;
  const std::size_t nameNeed = std::min(snapshot.name.size(), kShortestName);
  const std::size_t barNeed = snapshot.total > 0 ? kNarrowestBar + 3 : 0; // " [" cells "]"
  std::vector<std::string> figures = Figures(snapshot);
  // The first figure stays even when it does not fit.
  while (figures.size() > 1 && nameNeed + barNeed + 1 + Joined(figures).size() > width)
    figures.pop_back();
  const std::string tail = Joined(figures);

  // What the name and the bar share.
  const std::size_t room = width > tail.size() + 1 ? width - tail.size() - 1 : 0;
  const bool withBar = barNeed > 0 && room >= nameNeed + barNeed;
  // At 80 columns with all figures the tail takes 31 of 79, leaving 47 to share. The name may have
  // min(34, 31) = 31; "rec.pva" uses 7, so the bar gets 37 cells.
  const std::size_t nameRoom = std::min(withBar ? room - barNeed : room, std::max(width * 2 / 5, kShortestName));
  std::string line = ShortenFromFront(snapshot.name, nameRoom);
  if (withBar)
    line.append(1, ' ').append(Bar(Fraction(snapshot), room - line.size() - 3));
  if (!line.empty())
    line.append(1, ' ');
  line.append(tail);
  // Only a tail wider than the whole line gets here, with no name before it, so the cut falls in
  // ASCII text.
  if (line.size() > width)
    line.resize(width);
  return line;
}

} // namespace korvane::cli
