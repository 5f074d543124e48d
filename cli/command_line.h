#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cutting/cut_list.h"

namespace korvane::cli {

// "-" as an input names standard input, as an output standard output.
inline constexpr std::string_view kStandardStream = "-";
// -j: more inputs at once than this gain nothing on any disk and only cost
// memory and threads.
inline constexpr unsigned kMostJobs = 64;
// --format dvd, and an output ending in ".vob": a DVD-Video VOB and its
// dvdauthor control file.
inline constexpr std::string_view kDvdFormatName = "dvd";
// --dvd-chapters: minutes between chapter marks unless given, and the range taken.
inline constexpr double kDefaultChapterMinutes = 5;
inline constexpr double kMostChapterMinutes = 1440;

struct CommandLine {
  bool elementaryStream = false;        // --m2v
  bool demux = false;                   // --demux: FILE.m2v and FILE.mp2
  std::optional<std::string> format;    // --format mkv|mp4|ts|dvd
  std::optional<double> dvdChapters;    // --dvd-chapters MIN: minutes between chapter marks
  bool noFastStart = false;             // --no-faststart: an MP4's index after its samples
  bool noClobber = false;               // -n: skip an input whose output exists
  bool quiet = false;                   // -q: errors only
  bool verbose = false;                 // -v: each mend on a line of its own
  bool info = false;                    // --info: report on each recording, convert nothing
  bool json = false;                    // --json, with --info
  bool keyframes = false;               // --keyframes, with --info --json: the key pictures' times
  std::optional<bool> repair;           // --repair, --no-repair: mend damage or stop at it
  std::optional<std::string> keep;      // --keep PARTS: the parts kept
  std::optional<std::string> remove;    // --remove PARTS: the parts taken out
  std::optional<std::string> edl;       // --edl FILE: the parts an EDL takes out
  std::optional<cutting::CutList> cuts; // from --keep, --remove or --edl, once read
  std::size_t edlIgnoredLines = 0;      // --edl: lines of actions that take nothing out
  bool help = false;
  bool version = false;
  std::optional<std::string> output; // -o, with a single input only
  // -d DIR, or -o naming a folder: each output named as usual, placed in DIR
  std::optional<std::string> outputDir;
  unsigned jobs = 1; // -j: inputs converted (or reported on) at once
  bool jobsGiven = false;
  std::vector<std::string> inputs;

  bool ToStandardOutput() const { return output && *output == kStandardStream; }
};

// Parses argv in the usual forms: "-o FILE", "-oFILE", "--output FILE",
// "--output=FILE", flags grouped as "-nq", options anywhere among the inputs
// until "--". An -o that names a folder (ending in "/", or an existing one)
// is taken as -d. On a usage error returns nothing and sets error.
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string& error);

// Whether the command writes DVD-Video: --format dvd, or an output ending in
// ".vob" (any case) without another output chosen.
bool ChoosesDvd(const CommandLine& line);

// The short form shown after a usage error.
std::string UsageSynopsis();
// The whole text of --help.
std::string HelpText();

} // namespace korvane::cli
