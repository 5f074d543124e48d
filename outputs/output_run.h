#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "dvd/dvd_format.h"
#include "outputs/container_loader.h"
#include "outputs/output_choice.h"
#include "platform/block_allocator.h"
#include "runs/run_host.h"
#include "runs/run_request.h"
#include "runs/run_result.h"

namespace korvane::outputs {

// One recording converted into the output chosen.
struct OutputRunRequest {
  RunFile input;               // read by its path
  std::string writePath;       // where the output is written: the output, or a temporary file beside it
  std::string secondWritePath; // the demux's audio, DVD's control file (WritesTwoFiles)
  std::string outputPath;      // the output's own name, by which DVD's control file names the VOB
  OutputChoice choice;
  IoThreads ioThreads = IoThreads::Allowed;
  BlockAllocator* allocator = &BlockAllocator::Heap(); // the packet-by-packet converter's buffers
};

// What the DVD output made of the recording, or why it refused it.
struct DvdResult {
  std::optional<dvd::FormatRefusal> refusal; // the rule of DVD-Video the recording breaks
  std::string unfitName;                     // the VOB's name, which dvdauthor's XML control file cannot hold
  std::size_t chapters = 0;
  std::uint64_t longVobus = 0;  // VOBUs longer than 1 s: the recording's GOPs are
  std::int64_t longestVobu = 0; // ticks

  bool Refused() const { return refusal || !unfitName.empty(); }
};

struct OutputRunResult {
  // How the run ended and what it read and mended. A refused DVD output or a
  // container that could not be written leaves it as it stands: converted,
  // nothing read.
  RunResult run;
  // An access-unit run found neither a picture that decodes nor an audio
  // frame: there was nothing to write.
  bool nothingToWrite = false;
  // The demux: the first audio frame written minus the first picture shown, 90 kHz ticks.
  std::optional<std::int64_t> audioDelay;
  DvdResult dvd;
  std::optional<std::string> containerError;  // libavformat refused the streams or a packet, in its words
  std::optional<ModuleFailure> moduleFailure; // the container module could not be loaded
};

// Converts request.input into the kind of output chosen, through the run that
// writes it: the packet-by-packet program stream or elementary stream, or the
// access units into the repaired program stream, the repaired elementary
// stream, a container, the demux pair or DVD-Video. A read, write or close
// that fails leaves as a FileError, no memory as std::bad_alloc.
OutputRunResult RunOutput(RunHost& host, const OutputRunRequest& request);

} // namespace korvane::outputs
