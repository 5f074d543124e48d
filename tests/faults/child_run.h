#pragma once

#include <sys/resource.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/block_allocator.h"
#include "platform/file.h"
#include "runs/run_host.h"
#include "runs/run_result.h"

namespace korvane::test {

// What a run did, seen from inside the process that ran it.
struct ChildReport {
  bool threw = false; // a FileError left the run
  int operation = -1; // FileError::Operation, when it threw
  int systemError = 0;
  std::string path;
  std::string errorText;  // what the front end shows for it
  int outcome = -1;       // RunOutcome, when it returned
  std::string failedPath; // the file it could not open or create
  int failedError = 0;
  int liveBlocks = 0;          // converter blocks not given back
  int descriptorsLeftOpen = 0; // open descriptors after the run minus before
};

using RunCall = std::function<RunResult(RunHost&, BlockAllocator&)>;

// Runs one conversion in a child process, so a file size limit
// (RLIMIT_FSIZE, with SIGXFSZ ignored so the write fails with EFBIG instead of
// killing the process) binds the run and nothing else. Fails the calling test
// when the child does not come back cleanly.
ChildReport RunInChild(const RunCall& run, std::optional<rlim_t> fileSizeLimit);

} // namespace korvane::test
