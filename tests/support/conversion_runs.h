#pragma once

#include <string>

#include "platform/block_allocator.h"
#include "runs/conversion_run.h"

namespace korvane::test {

// The two packet-by-packet runs by input and output path, so that a table of
// cases can name either.
using ConversionCall = RunResult (*)(RunHost& host, const std::string& input, const std::string& output,
                                     BlockAllocator& allocator);

inline RunResult RunProgram(RunHost& host, const std::string& input, const std::string& output,
                            BlockAllocator& allocator = BlockAllocator::Heap()) {
  return RunConversion(host, {{input}, {output}, RunKind::ProgramStream, {&allocator}});
}

inline RunResult RunElementary(RunHost& host, const std::string& input, const std::string& output,
                               BlockAllocator& allocator = BlockAllocator::Heap()) {
  return RunConversion(host, {{input}, {output}, RunKind::ElementaryStream, {&allocator}});
}

} // namespace korvane::test
