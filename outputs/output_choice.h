#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "containers/container_format.h"
#include "cutting/cut_list.h"

namespace korvane::outputs {

// What a conversion writes.
struct OutputChoice {
  enum class Kind {
    ProgramStream,    // FILE.mpg
    ElementaryStream, // FILE.m2v: the video alone
    Container,        // FILE.mkv, .mp4, .ts
    Demux,            // FILE.m2v and FILE.mp2
    Dvd,              // FILE.vob and FILE.dvdauthor.xml
  };
  Kind kind = Kind::ProgramStream;
  containers::ContainerFormat container = containers::ContainerFormat::Matroska; // Container
  std::int64_t chapterInterval = 0; // Dvd: 90 kHz ticks between chapter marks, 0 for the first only
  bool fastStart = true;            // Container, MP4: the index in front of the samples
  // Reception damage is stepped over and mended (see MendsByDefault).
  bool repair = false;
  // Only the parts this keeps are written; the program stream and the video
  // elementary stream are then written from the access units.
  std::optional<cutting::CutList> cuts{};
};

// Whether a kind mends reception damage unless told not to: the containers,
// the demux and DVD do; the program stream and the video elementary stream
// keep their bytes and stop at damage.
bool MendsByDefault(OutputChoice::Kind kind);

// Whether the kind writes a second file: the demux's audio, DVD's control file.
bool WritesTwoFiles(OutputChoice::Kind kind);

// The files a conversion of the choice writes when they are named after base
// (the input's path, or that path moved into an output folder): base with the
// kind's extension appended, the demux's pair, or DVD's VOB with its control
// file beside it.
std::vector<std::string> OutputPathsAfter(const OutputChoice& choice, const std::string& base);

} // namespace korvane::outputs
