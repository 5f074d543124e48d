#pragma once

#include <string>

#include "platform/block_allocator.h"
#include "runs/run_host.h"
#include "runs/run_outcome.h"

namespace korvane {

// Output path of the elementary-stream run: the input path with ".m2v"
// appended, so rec.pva gives rec.pva.m2v.
std::string ElementaryStreamOutputPath(const std::string& inputPath);

// Writes the video elementary stream of a PVA file to outputPath, closed with
// the program end code. Throws FileError when a read, write or close fails.
RunOutcome RunElementaryStream(RunHost& host, const std::string& inputPath, const std::string& outputPath,
                               BlockAllocator& allocator = BlockAllocator::Heap());

// The dialog's form: the output path is always the input path plus ".m2v".
inline RunOutcome RunElementaryStream(RunHost& host, const std::string& inputPath) {
  return RunElementaryStream(host, inputPath, ElementaryStreamOutputPath(inputPath));
}

} // namespace korvane
