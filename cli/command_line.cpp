/*
 * Turns argv into a CommandLine that is consistent in itself, or into one line saying why it is
 * refused. ArgumentReader walks the arguments, looks options up in kOptions and has Apply record
 * them; CheckInputs then judges the combination, since options may come in any order. Errors
 * travel as strings, an empty one meaning success, and the first error ends the work. The checks
 * have an order of their own: an -o naming a folder becomes outputDir before the kind of output is
 * judged.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <string>
#include <sys/stat.h>

#include "cli/cut_options.h"
#include "cli/output_extension.h"
#include "containers/container_format.h"

namespace korvane::cli {
namespace {

// Ties a row of kOptions to its case in Apply. A new option needs both: the row alone would make
// it accepted without any effect, because the switch has no default.
enum class Option {
  Output,
  OutputDir,
  Jobs,
  NoClobber,
  Quiet,
  Help,
  Version,
  ElementaryStream,
  Demux,
  Format,
  DvdChapters,
  NoFastStart,
  Info,
  Json,
  Repair,
  NoRepair,
  Verbose,
  Keep,
  Remove,
  Keyframes,
  Edl,
};

struct OptionEntry {
  char shortName; // 0: long form only
  std::string_view longName;
  bool takesValue;
  Option option;
  // Used when the arguments end before the value, as in "option -o needs a file name". An empty
  // value that was given, as in "--output=", reaches Apply, which has its own messages.
  std::string_view valueName = {}; // what a missing value is called
};

// The array's length is deduced from the rows, so adding one needs no count changed. Long names
// stand without their dashes, as ReadLong has cut them off before the lookup. Both lookups return
// the first match, so names must stay unique; otherwise the order of rows is free.
constexpr std::array kOptions{
    OptionEntry{'o', "output", true, Option::Output, "a file name"},
    OptionEntry{'d', "output-dir", true, Option::OutputDir, "a folder"},
    OptionEntry{'j', "jobs", true, Option::Jobs, "a number of jobs"},
    OptionEntry{'n', "no-clobber", false, Option::NoClobber},
    OptionEntry{'q', "quiet", false, Option::Quiet},
    OptionEntry{'v', "verbose", false, Option::Verbose},
    OptionEntry{'h', "help", false, Option::Help},
    OptionEntry{0, "version", false, Option::Version},
    OptionEntry{0, "m2v", false, Option::ElementaryStream},
    OptionEntry{0, "demux", false, Option::Demux},
    OptionEntry{0, "format", true, Option::Format, "a format: mkv, mp4, ts or dvd"},
    OptionEntry{0, "dvd-chapters", true, Option::DvdChapters, "a number of minutes"},
    OptionEntry{0, "no-faststart", false, Option::NoFastStart},
    OptionEntry{0, "info", false, Option::Info},
    OptionEntry{0, "json", false, Option::Json},
    OptionEntry{0, "repair", false, Option::Repair},
    OptionEntry{0, "no-repair", false, Option::NoRepair},
    OptionEntry{0, "keep", true, Option::Keep, "parts: START-END[,START-END...]"},
    OptionEntry{0, "remove", true, Option::Remove, "parts: START-END[,START-END...]"},
    OptionEntry{0, "edl", true, Option::Edl, "an EDL file"},
    OptionEntry{0, "keyframes", false, Option::Keyframes},
};

// The pointer leads into the constant table and stays valid for the whole run; null means that no
// option has this letter.
const OptionEntry* FindShort(char name) {
  for (const OptionEntry& entry : kOptions)
    if (entry.shortName != 0 && entry.shortName == name)
      return &entry;
  return nullptr;
}

// Only a whole name matches: "--out" is not taken as a short way to write "--output".
const OptionEntry* FindLong(std::string_view name) {
  for (const OptionEntry& entry : kOptions)
    if (entry.longName == name)
      return &entry;
  return nullptr;
}

// "1" to "64", digits only: no sign, no blanks, no zero in front.
std::optional<unsigned> JobCount(std::string_view text) {
  // The limit of two digits keeps the sum below from overflowing and must grow if kMostJobs ever
  // passes 99. Refusing a leading zero also refuses "0" itself.
  if (text.empty() || text.size() > 2 || text.front() == '0')
    return std::nullopt;
  unsigned count = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9')
      return std::nullopt;
    // "64" gives 6, then 6 * 10 + 4 = 64, which is taken; "65" passes the digit test and fails at
    // the limit below.
    count = count * 10 + static_cast<unsigned>(digit - '0');
  }
  if (count > kMostJobs)
    return std::nullopt;
  return count;
}

// "5", "0.5", "90": minutes from 0 to a day, digits and one point only; 0
// marks no chapter but the first.
std::optional<double> ChapterMinutes(std::string_view text) {
  // These tests come before std::stod because it would take leading blanks, signs and exponents,
  // ignore text after the number, and throw where there is no number at all. With a digit at both
  // ends, one point at most and 12 characters, it gets only plain numbers it can hold.
  if (text.empty() || text.size() > 12 || text.front() == '.' || text.back() == '.' ||
      std::count(text.begin(), text.end(), '.') > 1 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); }))
    return std::nullopt;
  const double minutes = std::stod(std::string(text));
  // The limit itself is taken: "1440" passes and "1440.5" does not.
  if (minutes > kMostChapterMinutes)
    return std::nullopt;
  return minutes;
}

// Records one option; returns a usage error, or an empty text.
std::string Apply(CommandLine& line, Option option, std::string_view value) {
  // Options with a value may be given once, so that a second value cannot silently replace the
  // first. Plain flags may be repeated, as setting them again changes nothing. Conflicts between
  // different options are left to CheckInputs, except for --repair and --no-repair, which share
  // one field.
  switch (option) {
  case Option::Output:
    if (line.output)
      return "-o given more than once";
    if (value.empty())
      return "-o needs a file name";
    line.output = std::string(value);
    break;
  case Option::OutputDir:
    if (line.outputDir)
      return "-d given more than once";
    if (value.empty())
      return "-d needs a folder";
    line.outputDir = std::string(value);
    break;
  case Option::Jobs:
    // The default of 1 looks the same as "-j 1", so a flag of its own has to remember that the
    // option was given.
    if (line.jobsGiven)
      return "-j given more than once";
    if (const auto count = JobCount(value))
      line.jobs = *count;
    else
      return "-j takes a number from 1 to " + std::to_string(kMostJobs) + ", not \"" + std::string(value) + "\"";
    line.jobsGiven = true;
    break;
  case Option::NoClobber: line.noClobber = true; break;
  case Option::Quiet: line.quiet = true; break;
  case Option::Verbose: line.verbose = true; break;
  case Option::Help: line.help = true; break;
  case Option::Version: line.version = true; break;
  case Option::ElementaryStream: line.elementaryStream = true; break;
  case Option::Demux: line.demux = true; break;
  case Option::Format:
    if (line.format)
      return "--format given more than once";
    // "dvd" is compared separately from the container names. A name that neither test knows ends
    // here, so later checks can rely on a format of the accepted set.
    if (!containers::FormatNamed(value) && value != kDvdFormatName)
      return "unknown format \"" + std::string(value) + "\"; choose mkv, mp4, ts or dvd";
    line.format = std::string(value);
    break;
  case Option::DvdChapters:
    if (line.dvdChapters)
      return "--dvd-chapters given more than once";
    if (const auto minutes = ChapterMinutes(value))
      line.dvdChapters = *minutes;
    else
      return "--dvd-chapters takes minutes from 0 to " + std::to_string(static_cast<int>(kMostChapterMinutes)) +
             ", such as 5 or 0.5, not \"" + std::string(value) + "\"";
    break;
  case Option::NoFastStart: line.noFastStart = true; break;
  case Option::Info: line.info = true; break;
  case Option::Json: line.json = true; break;
  case Option::Keyframes: line.keyframes = true; break;
  case Option::Repair:
  case Option::NoRepair:
    // The field has three states: unset, mend and stop. Repeating the same option is harmless;
    // only the opposite one is refused, in either order.
    if (line.repair && *line.repair != (option == Option::Repair))
      return "--repair and --no-repair exclude each other";
    line.repair = option == Option::Repair;
    break;
  case Option::Keep:
  case Option::Remove:
  case Option::Edl: {
    const char* name = option == Option::Keep ? "--keep" : option == Option::Remove ? "--remove" : "--edl";
    // Binding the chosen field to one reference lets the three options share the checks below.
    // Each refuses only its own repetition here: --keep followed by --edl fills two fields without
    // an error from Apply.
    std::optional<std::string>& given = option == Option::Keep     ? line.keep
                                        : option == Option::Remove ? line.remove
                                                                   : line.edl;
    if (given)
      return std::string(name) + " given more than once";
    if (value.empty())
      return std::string(name) +
             (option == Option::Edl ? " needs a file name" : " needs parts: START-END[,START-END...]");
    // Only the text is kept at this point; the list in line.cuts is not made until CheckInputs
    // calls TakeCutOptions.
    given = std::string(value);
    break;
  }
  }
  return {};
}

// Reads the arguments once, from left to right. Read, ReadLong and ReadShortGroup share the cursor
// m_next, and whichever takes an argument moves it on, so an option's separate value is not seen
// again as an input.
class ArgumentReader {
public:
  ArgumentReader(int argc, const char* const* argv) : m_argc(argc), m_argv(argv) {}

  std::string Read(CommandLine& line) {
    bool optionsEnded = false;
    // Starts at 1 to pass over the program's name. The loop has no step of its own, because one
    // round may take one argument or two.
    for (m_next = 1; m_next < m_argc;) {
      const std::string_view arg = m_argv[m_next++];
      std::string error;
      // A lone "-" is shorter than two characters and so becomes an input, the standard stream.
      // After "--" everything is an input, even "-n" or a second "--". The exact test for "--" has
      // to come before the prefix test, or it would be read as a long option with an empty name.
      if (optionsEnded || arg.size() < 2 || arg[0] != '-')
        line.inputs.emplace_back(arg);
      else if (arg == "--")
        optionsEnded = true;
      else if (arg.starts_with("--"))
        error = ReadLong(line, arg.substr(2));
      else
        error = ReadShortGroup(line, arg.substr(1));
      if (!error.empty())
        return error;
    }
    return {};
  }

private:
  // "--name", "--name=value" or "--name value".
  std::string ReadLong(CommandLine& line, std::string_view body) {
    // Only the first "=" divides: "--output=a=b" gives the name "output" and the value "a=b".
    // Without one, find returns npos and substr yields the whole body as the name.
    const auto equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const OptionEntry* entry = FindLong(name);
    if (!entry)
      return "unknown option --" + std::string(name);
    if (equals != std::string_view::npos) {
      if (!entry->takesValue)
        return "option --" + std::string(name) + " takes no value";
      // A value after "=" is passed on even when empty, so "--output=" is refused by Apply and
      // does not swallow the next argument.
      return Apply(line, entry->option, body.substr(equals + 1));
    }
    if (!entry->takesValue)
      return Apply(line, entry->option, {});
    if (m_next >= m_argc)
      return "option --" + std::string(name) + " needs " + std::string(entry->valueName);
    // The next argument is the value whatever it looks like: "--output -n" names a file "-n" and
    // sets no flag.
    return Apply(line, entry->option, m_argv[m_next++]);
  }

  // "-nq", "-oFILE", "-nqo FILE": flags, the last of them may take a value.
  std::string ReadShortGroup(CommandLine& line, std::string_view group) {
    // In "-nqo FILE" the letters n and q are applied in turn, then o finds nothing after it in the
    // group and takes FILE from the argument list.
    for (std::size_t at = 0; at < group.size(); ++at) {
      const OptionEntry* entry = FindShort(group[at]);
      if (!entry)
        return "unknown option -" + std::string(1, group[at]);
      if (!entry->takesValue) {
        if (std::string error = Apply(line, entry->option, {}); !error.empty())
          return error;
        continue;
      }
      // The rest of the group is the value, even if its letters are options too: "-on" means the
      // output "n". An "=" is not cut off here, so "-o=x" names the file "=x".
      if (at + 1 < group.size())
        return Apply(line, entry->option, group.substr(at + 1));
      if (m_next >= m_argc)
        return "option -" + std::string(1, group[at]) + " needs " + std::string(entry->valueName);
      return Apply(line, entry->option, m_argv[m_next++]);
    }
    return {};
  }

  int m_argc;
  const char* const* m_argv;
  // Index of the first argument not yet taken; at m_argc none is left for a value.
  int m_next = 1;
};

// --info reads and reports; it writes no output to choose, name or keep.
std::string CheckInfo(const CommandLine& line) {
  // These two tests form a chain: --keyframes needs --json, which needs --info, so --keyframes
  // alone is enough to require all three.
  if (line.json && !line.info)
    return "--json goes with --info";
  if (line.keyframes && !line.json)
    return "--keyframes goes with --info --json";
  // -j, -q, -v and the repair options are absent from this list and may accompany --info.
  if (line.info && (line.elementaryStream || line.demux || line.format || line.output || line.outputDir ||
                    line.noClobber || line.dvdChapters || line.noFastStart || line.keep || line.remove || line.edl))
    return "--info converts nothing: it takes neither --m2v, --demux, --format, --dvd-chapters, --keep, --remove, "
           "--edl, -o, -d nor -n";
  if (line.info)
    for (const std::string& input : line.inputs)
      if (input == kStandardStream)
        return "--info reads files by name, not standard input";
  return {};
}

// Ignores case for ASCII letters only, by lowering the path's side; kExtension must therefore
// itself be lower case. "A.VOB" matches, "a.vob.mpg" does not.
bool EndsWithVob(std::string_view path) {
  constexpr std::string_view kExtension = ".vob";
  // Without this test the subtraction below would wrap round for a short path and substr would
  // throw.
  if (path.size() < kExtension.size())
    return false;
  const std::string_view tail = path.substr(path.size() - kExtension.size());
  return std::equal(tail.begin(), tail.end(), kExtension.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

// One kind of output per command; the pipe takes only what can be written
// front to back.
std::string CheckOutputKind(const CommandLine& line) {
  // The flags are added up as numbers, so any two of the three make 2 and are refused.
  if (int{line.elementaryStream} + int{line.demux} + int{line.format.has_value()} > 1)
    return "--m2v, --demux and --format each choose the output: give one of them";
  if (line.demux && line.ToStandardOutput())
    return "--demux writes two files, which cannot both go to standard output";
  // Looks at the output name as well as --format, so "-o x.vob" also permits --dvd-chapters.
  const bool dvd = ChoosesDvd(line);
  if (dvd && line.ToStandardOutput())
    return "--format dvd writes two files, the VOB and its dvdauthor control file, which cannot both go to standard "
           "output";
  if (line.dvdChapters && !dvd)
    return "--dvd-chapters goes with --format dvd";
  const auto format = line.format ? containers::FormatNamed(*line.format) : std::nullopt;
  // An explicit --format decides alone. Otherwise the extension of -o counts, but only when
  // neither --m2v nor --demux has chosen: "-o a.mp4" permits --no-faststart, "--m2v -o a.mp4" does
  // not.
  const bool mp4 = format ? *format == containers::ContainerFormat::Mp4
                          : !line.elementaryStream && !line.demux && line.output &&
                                containers::FormatOfExtension(*line.output) == containers::ContainerFormat::Mp4;
  if (line.noFastStart && !mp4)
    return "--no-faststart goes with the MP4 output";
  // Looking only at a format given by name is enough here, since the output is "-" and has no
  // extension that could choose one.
  if (format && line.ToStandardOutput() && !containers::Streams(*format))
    return "MP4 cannot go to standard output: it is finished by going back into the file; use --format mkv or ts";
  return OutputExtensionConflict(line);
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a folder counts as one. A path that cannot be
  // examined counts as no folder.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "-o out/" and "-o out", out being a folder, put the output there under its
// usual name, as -d does; a file cannot be written over a folder anyway.
std::string TakeOutputFolder(CommandLine& line) {
  // "-" is left out so that a folder of that name cannot take the place of standard output.
  if (line.output && *line.output != kStandardStream && (line.output->ends_with('/') || IsFolder(*line.output))) {
    if (line.outputDir)
      return "-o and -d both name where the outputs go: give one of them";
    line.outputDir = std::move(*line.output);
    // Moving the string out leaves the optional still engaged, so it has to be emptied; otherwise
    // the next test would see both -o and -d and refuse the command.
    line.output.reset();
  }
  if (line.output && line.outputDir)
    return "-o and -d both name where the outputs go: give one of them";
  // Folders are not created here: "-o out/" with no such folder also ends at this message, having
  // just become -d.
  if (line.outputDir && !IsFolder(*line.outputDir))
    return "the output folder \"" + *line.outputDir + "\" is not a folder that exists";
  return {};
}

// May change the line as well as judge it, so the order matters. CheckInfo comes first, so with
// --info no output option is left for the later steps to act on.
std::string CheckInputs(CommandLine& line) {
  if (line.inputs.empty())
    return "no input file given";
  if (std::string error = CheckInfo(line); !error.empty())
    return error;
  // Has to run before TakeOutputFolder, which empties line.output. So "-o out/ a b" is refused
  // with a hint at -d, although "-d out a b" is accepted.
  if (line.output && line.inputs.size() != 1)
    return line.output->ends_with('/') || IsFolder(*line.output)
               ? "-o takes a single input file; -d FOLDER puts the outputs of several into a folder"
               : "-o takes a single input file";
  if (std::string error = TakeOutputFolder(line); !error.empty())
    return error;
  // With folders already moved to outputDir, an existing folder named "disc.vob" does not choose
  // DVD by its name.
  if (std::string error = CheckOutputKind(line); !error.empty())
    return error;
  if (std::string error = TakeCutOptions(line); !error.empty())
    return error;
  // An empty output here includes the case of -d, or of -o naming a folder: standard input has no
  // name from which an output's name could be made.
  if (!line.output)
    for (const std::string& input : line.inputs)
      if (input == kStandardStream)
        return "reading standard input (-) needs -o FILE, or -o - for standard output";
  return {};
}

} // namespace

bool ChoosesDvd(const CommandLine& line) {
  // An explicit format outweighs the extension, so "--format mkv -o x.vob" gives false here, and
  // the mismatch is left to OutputExtensionConflict.
  if (line.format)
    return *line.format == kDvdFormatName;
  return !line.elementaryStream && !line.demux && line.output && EndsWithVob(*line.output);
}

std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string& error) {
  CommandLine line;
  error = ArgumentReader(argc, argv).Read(line);
  // --help and --version need no input, so the checks on inputs and combinations are passed over.
  // Errors found while reading still count: "--help --bogus" is refused.
  if (error.empty() && !line.help && !line.version)
    error = CheckInputs(line);
  if (!error.empty())
    return std::nullopt;
  // On success error has been set to empty, whatever the caller had in it before.
  return line;
}

std::string UsageSynopsis() {
  // Written by hand and not drawn from kOptions, so a changed option has to be changed here and in
  // HelpText too.
  return "Usage: korvane-cli [-n] [-q] [-j N] [--m2v | --demux | --format mkv|mp4|ts|dvd] [-o OUT | -d DIR] FILE...\n"
         "       korvane-cli [OPTION]... --keep PARTS | --remove PARTS | --edl FILE  FILE...\n"
         "       korvane-cli --info [--json [--keyframes]] [-j N] FILE...\n"
         "Try 'korvane-cli --help' for more.\n";
}

std::string HelpText() {
  // A raw string: line breaks and indentation are printed as they stand, and a closing parenthesis
  // directly followed by a double quote would end it. The figures are plain text, so "1 to 64" and
  // "default 5" must follow kMostJobs and kDefaultChapterMinutes by hand.
  return R"(Usage: korvane-cli [OPTION]... FILE...
       korvane-cli --info [--json [--keyframes]] [-j N] FILE...
Converts PVA recordings into MPEG-2 program streams, Matroska, MP4 or MPEG-TS
files or DVD-Video VOBs, or takes them apart into video and audio; or reports
on them.

  FILE              a PVA recording; its output is FILE.mpg (FILE.m2v with --m2v).
                    - reads standard input, which needs -o
  -o, --output=OUT  write to OUT instead (one input only); -o - writes to
                    standard output, unless that is a terminal. OUT ending
                    in .mkv, .mp4, .ts or .vob chooses that format; an OUT
                    whose extension names another kind than the one asked
                    for is refused. OUT ending in / or naming a folder
                    works as -d
  -d, --output-dir=DIR  put each output into the folder DIR, under its
                    usual name (the input's last name part, extended)
  -n, --no-clobber  skip an input whose output exists already
  -j, --jobs=N      convert (or, with --info, read) up to N inputs at once,
                    N from 1 to 64 (default 1); the lines come in the
                    inputs' order all the same
  -q, --quiet       print errors only
  -v, --verbose     after an input's line, list each mend it had, one line
                    each ("rec.pva: mend: 500 damaged bytes skipped at ...")
      --m2v         write the bare MPEG video elementary stream instead
      --format=F    write the container F instead: mkv, mp4 or ts (FILE.mkv,
                    ...), without re-encoding, from the first picture that
                    decodes; MP4 cannot go to standard output
      --no-faststart  MP4: leave the index after the samples, as written,
                    instead of moving it to the front for streaming
      --format=dvd  write a DVD-Video VOB FILE.vob and the dvdauthor control
                    file FILE.dvdauthor.xml beside it, for
                    `dvdauthor -x FILE.dvdauthor.xml` run in their folder
                    (which writes VIDEO_TS into FILE.dvd); a recording that
                    DVD-Video does not take is refused, with no output
      --dvd-chapters=MIN  with --format dvd: a chapter mark every MIN
                    minutes (default 5; 0.5 and the like are taken; 0
                    marks the start only), at the nearest GOP start
      --demux       write the video elementary stream FILE.m2v and the audio
                    FILE.mp2, from the first picture that decodes, and tell
                    the audio delay against the video; -o NAME writes
                    NAME.m2v and NAME.mp2
      --repair      mend reception damage: step over damaged bytes, fill
                    lost audio with silence, close clock jumps, keep both
                    streams in step; the program stream is then written in
                    2048-byte packs from the mended stream. MKV, MP4, TS,
                    --demux and DVD mend by default; the program stream and
                    --m2v stop at damage unless --repair is given
      --no-repair   stop at damage in every output, writing what came before
      --keep=PARTS  write only these parts of the recording: START-END[,...],
                    times as [[HH:]MM:]SS[.fff] from its first picture shown;
                    cut on groups of pictures (a part keeps the groups whose
                    I-picture lies in it), audio cut at the frame nearest each
                    join, the time line without holes; MKV and MP4 get a
                    chapter per part, DVD a chapter mark at each join
      --remove=PARTS  write all but these parts
      --edl=FILE    write all but the parts this EDL takes out (START END ACTION
                    lines in seconds, as comskip, MPlayer and Kodi write them;
                    actions 0 and 3 are taken out, others left alone)
      --info        report what each recording holds (formats, duration,
                    gaps in its time stamps, damage) on standard output;
                    convert nothing, write no file
      --json        with --info: one JSON array, an object per recording
      --keyframes   with --info --json: the times at which cuts can fall
  -h, --help        show this text
      --version     show the version
  --                ends the options: every argument after it is a file

Outputs are written beside their final name and take it only once finished:
a file already there stays as it was when a conversion fails, is refused or
is interrupted. Existing outputs are replaced unless -n is given; a device or
FIFO named as the output is written in place.

The command is refused whole (exit status 2), before anything is written,
when two of its items would destroy one another's file: an input named twice
(by any name of the same file), an input that is another input's output, an
input that is its own output, or two inputs writing the same output.

Messages go to standard error, one line per input, beginning with its name:
  converted to "OUT"             ended by a warning when the recording is cut
                                 short inside its last packet; with --demux
                                 both outputs, then "audio delay N ms"
  stopped at a damaged packet at byte N; "OUT" holds everything before it
  not a PVA recording            no output made
  holds no PVA packets           no output made
  holds no picture that can be decoded and no audio frame; no output made
                                 (containers and --demux)
  WHAT is not DVD-Video; DVD needs ...; no output made     (--format dvd)
  cannot open|read|create|write|close "FILE": REASON (or the muxer's words)
  skipped: "OUT" exists          with -n
  ...; kept N parts, LENGTH      with --keep, --remove, --edl: what the cuts kept
  interrupted at byte N; ...     the unfinished output is removed
The lines of converted recordings, and of those stopped at a damaged packet,
end with the recording's duration and the audio the conversion had to mend,
if any. A progress bar is drawn when standard error is a terminal (with -j,
one for the whole batch). A batch of more than one input ends with a
summary line.

Exit status: 0 when every input converted whole (inputs skipped by -n
included); 1 when any failed, stopped at a damaged packet or held no
packets; 2 on a usage error, a refused command or a cut part that begins after
a recording's end. On SIGINT, SIGTERM or SIGHUP the
program ends by that signal once the unfinished outputs are removed. With
--info: 0 when every file was read (damage is a finding, not a failure), 1
when any could not be, 2 on a usage error.

Example: korvane-cli samples/testcard-pal.pva   (writes samples/testcard-pal.pva.mpg)
)";
}

} // namespace korvane::cli
