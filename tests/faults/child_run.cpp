/*
 * Forks, performs a conversion in the child and brings its report back to the parent as text
 * through a pipe. In the child, RunHere fills the report, Encode flattens it and WriteAll sends
 * it; the parent reads until the pipe closes, checks the exit status and only then calls Decode.
 * Encode and Decode share no field names on the wire, so they must list the same fields in the
 * same order.
 */
#include "child_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "support/counting_allocator.h"
#include "support/recording_host.h"

namespace korvane::test {
namespace {

// The iterator's own descriptor is counted as well. It is there in both counts, so it cancels out
// when RunHere subtracts them.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// Length-prefixed fields, so texts with line breaks travel unharmed.
void Put(std::string& wire, const std::string& field) { wire += std::to_string(field.size()) + ':' + field; }
void Put(std::string& wire, int value) { Put(wire, std::to_string(value)); }

// Reads the field at at and moves at past it: from "3:a:b2:17" it returns "a:b" and leaves at on
// 5, where "2:17" begins. The first colon after at ends the length, so colons inside a field do no
// harm.
std::string Take(const std::string& wire, std::size_t& at) {
  const std::size_t colon = wire.find(':', at);
  const std::size_t length = std::stoul(wire.substr(at, colon - at));
  at = colon + 1 + length;
  return wire.substr(colon + 1, length);
}
int TakeInt(const std::string& wire, std::size_t& at) { return std::stoi(Take(wire, at)); }

std::string Encode(const ChildReport& report) {
  std::string wire;
  Put(wire, report.threw);
  Put(wire, report.operation);
  Put(wire, report.systemError);
  Put(wire, report.path);
  Put(wire, report.errorText);
  Put(wire, report.outcome);
  Put(wire, report.failedPath);
  Put(wire, report.failedError);
  Put(wire, report.liveBlocks);
  Put(wire, report.descriptorsLeftOpen);
  return wire;
}

ChildReport Decode(const std::string& wire) {
  ChildReport report;
  std::size_t at = 0;
  report.threw = TakeInt(wire, at) != 0;
  report.operation = TakeInt(wire, at);
  report.systemError = TakeInt(wire, at);
  report.path = Take(wire, at);
  report.errorText = Take(wire, at);
  report.outcome = TakeInt(wire, at);
  report.failedPath = Take(wire, at);
  report.failedError = TakeInt(wire, at);
  report.liveBlocks = TakeInt(wire, at);
  report.descriptorsLeftOpen = TakeInt(wire, at);
  return report;
}

ChildReport RunHere(const RunCall& run) {
  ChildReport report;
  RecordingHost host;
  CountingAllocator allocator;
  // Counted after the host and allocator exist, so that only what the run itself opens can show up
  // in the difference.
  const int descriptorsBefore = OpenDescriptors();
  try {
    const RunResult result = run(host, allocator);
    report.outcome = static_cast<int>(result.outcome);
    if (result.failedFile) {
      report.failedPath = result.failedFile->path;
      report.failedError = result.failedFile->systemError;
    }
  } catch (const FileError& error) {
    report.threw = true;
    report.operation = static_cast<int>(error.operation());
    report.systemError = error.systemError();
    report.path = error.path();
    report.errorText = DescribeFileError(error);
  }
  // By now the run has returned or been unwound by its exception, so blocks and descriptors that
  // still count were really left behind.
  report.descriptorsLeftOpen = OpenDescriptors() - descriptorsBefore;
  report.liveBlocks = static_cast<int>(allocator.liveBlocks());
  return report;
}

void WriteAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    // The pipe may take only part of the report per call. An error ends the child with a non-zero
    // status, so the parent never decodes half a report.
    if (put <= 0)
      ::_exit(3);
    done += static_cast<std::size_t>(put);
  }
}

} // namespace

ChildReport RunInChild(const RunCall& run, std::optional<rlim_t> fileSizeLimit) {
  int channel[2];
  if (::pipe(channel) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  // Output still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    if (fileSizeLimit) {
      const rlimit limit{*fileSizeLimit, *fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        ::_exit(2);
    }
    const std::string wire = Encode(RunHere(run));
    // RLIMIT_FSIZE binds regular files only: the report passes the pipe whole.
    WriteAll(channel[1], wire);
    ::close(channel[1]);
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string wire;
  char chunk[4096];
  // Read to the end before waiting: a child blocked on a full pipe would never exit. The end is
  // seen only because the parent has closed its own write end.
  for (ssize_t got; (got = ::read(channel[0], chunk, sizeof chunk)) > 0;)
    wire.append(chunk, static_cast<std::size_t>(got));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the run's process did not come back cleanly (status " << status << ")";
    // The caller gets a default report, with outcome -1 and no exception noted.
    return {};
  }
  return Decode(wire);
}

} // namespace korvane::test
