#pragma once

#include <string>

#include "platform/block_allocator.h"
#include "runs/access_unit_run.h"
#include "runs/conversion_run.h"
#include "runs/repaired_outputs.h"

namespace korvane::test {

// The runs by input and output path, so that a table of cases can name any.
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

// The program stream written from the mended pictures and audio frames, as
// --repair writes it: an access-unit run, whose input is read ahead on a
// thread of its own. It takes no buffers from the allocator.
inline RunResult RunRepairedProgram(RunHost& host, const std::string& input, const std::string& output,
                                    BlockAllocator& /*allocator*/ = BlockAllocator::Heap()) {
  RepairedProgramStreamOutput written(output);
  return RunAccessUnits(host, RunFile{input}, written, ReadPolicy::Resync);
}

} // namespace korvane::test
