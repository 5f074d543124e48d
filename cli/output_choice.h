#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "containers/container_format.h"

namespace korvane::cli {

// What a conversion writes.
struct OutputChoice {
  enum class Kind {
    ProgramStream,    // FILE.mpg
    ElementaryStream, // --m2v: FILE.m2v
    Container,        // FILE.mkv, .mp4, .ts: by --format, or by the extension of -o
    Demux,            // --demux: FILE.m2v and FILE.mp2
    Dvd,              // --format dvd, or -o NAME.vob: FILE.vob and FILE.dvdauthor.xml
  };
  Kind kind = Kind::ProgramStream;
  containers::ContainerFormat container = containers::ContainerFormat::Matroska; // Container
  std::int64_t chapterInterval = 0; // Dvd: 90 kHz ticks between chapter marks, 0 for the first only
  bool fastStart = true;            // Container, MP4: the index in front of the samples
};

OutputChoice ChooseOutput(const CommandLine& line);

// The files one input's conversion writes: the input name with the output's
// extension appended (in the -d folder, when given, under the input's last
// name part), or the name -o gives (for --demux, the name that the two
// extensions are appended to; for DVD, the VOB, beside which the control file
// is named).
std::vector<std::string> OutputPaths(const OutputChoice& choice, const CommandLine& line, const std::string& input);

} // namespace korvane::cli
