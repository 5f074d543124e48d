#pragma once

#include <string>

#include "cli/command_line.h"

namespace korvane::cli {

// Whether the name -o gives says another kind of file than the one the
// command writes: "--m2v -o v.mkv", "--format mkv -o y.mp4", "-o y.avi". The
// usage error that names both, or an empty text. A name without an
// extension (a device, a FIFO, "-") says nothing; a name with an extension
// this table does not know is taken for the program stream and --m2v only,
// whose outputs go by many names. --demux appends its own extensions.
std::string OutputExtensionConflict(const CommandLine& line);

} // namespace korvane::cli
