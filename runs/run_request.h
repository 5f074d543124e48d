#pragma once

#include <string>

#include "platform/block_allocator.h"

namespace korvane {

// A file a run reads or writes: by its path, or a descriptor the host has
// opened already (a standard stream), which the run then takes over and
// closes; the path only names it.
struct RunFile {
  std::string path;
  int descriptor = -1;
};

// What a packet-by-packet conversion makes of a recording.
enum class RunKind {
  ProgramStream,    // an MPEG-2 program stream
  ElementaryStream, // the video elementary stream, closed with the program end code
};

struct RunOptions {
  BlockAllocator* allocator = &BlockAllocator::Heap(); // where the converter gets its buffers
};

struct RunRequest {
  RunFile input;
  RunFile output;
  RunKind kind = RunKind::ProgramStream;
  RunOptions options;
};

} // namespace korvane
