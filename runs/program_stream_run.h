#pragma once

#include <string>

#include "platform/block_allocator.h"
#include "runs/run_host.h"
#include "runs/run_outcome.h"

namespace korvane {

// Output path of the program-stream conversion: the input path with ".mpg"
// appended, so rec.pva gives rec.pva.mpg.
std::string ProgramStreamOutputPath(const std::string& inputPath);

// Converts a PVA file into an MPEG-2 program stream at outputPath. When the
// input cannot be opened the host is asked to offer the file choice again.
// Throws FileError when a read, write or close fails.
RunOutcome RunProgramStream(RunHost& host, const std::string& inputPath, const std::string& outputPath,
                            BlockAllocator& allocator = BlockAllocator::Heap());

} // namespace korvane
