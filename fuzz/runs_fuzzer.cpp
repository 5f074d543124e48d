// Both conversion runs over a whole input file, as the command line and the
// dialog start them. The files live in memory (memfd) so the runs go through
// the real file layer without touching a disk. Whatever the input, a run ends
// with "Ready!" and a finished output: the elementary stream closed by the
// program end code, the program stream whole packs followed by it.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "runs/elementary_stream_run.h"
#include "runs/program_stream_run.h"
#include "support/program_stream_units.h"
#include "support/recording_host.h"

namespace korvane::fuzz {
namespace {

class MemoryFile {
public:
  explicit MemoryFile(const char* name) : m_fd(::memfd_create(name, 0)) { Require(m_fd >= 0, "memfd_create failed"); }
  ~MemoryFile() { ::close(m_fd); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

  void Fill(const std::uint8_t* data, std::size_t size) {
    Require(::pwrite(m_fd, data, size, 0) == static_cast<ssize_t>(size), "cannot fill the input");
  }

  std::vector<std::uint8_t> Contents() const {
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<off_t>(size, 0)));
    Require(::pread(m_fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()),
            "cannot read the output back");
    return bytes;
  }

private:
  int m_fd;
};

bool EndsWithEndCode(const std::vector<std::uint8_t>& bytes) {
  static const std::uint8_t kEndCode[] = {0x00, 0x00, 0x01, 0xB9};
  return bytes.size() >= 4 && std::equal(std::begin(kEndCode), std::end(kEndCode), bytes.end() - 4);
}

void CheckRunEnded(RunOutcome outcome, const test::RecordingHost& host) {
  Require(outcome == RunOutcome::Converted || outcome == RunOutcome::FormatError, "the run did not convert");
  Require(!host.messages.empty() && host.messages.back() == "Ready!", "the run did not end with \"Ready!\"");
  Require(!host.progress.empty() && host.progress.front() == 0, "progress does not start at 0");
  Require(std::is_sorted(host.progress.begin(), host.progress.end()) && host.progress.back() <= 100,
          "progress runs backwards or past 100");
}

} // namespace
} // namespace korvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  using namespace korvane::fuzz;

  MemoryFile input("rec.pva");
  MemoryFile output("rec.out");
  input.Fill(data, size);

  {
    test::RecordingHost host;
    CheckRunEnded(RunElementaryStream(host, input.Path(), output.Path(), ReusingAllocator::Instance()), host);
    Require(EndsWithEndCode(output.Contents()), "the elementary stream is not closed by the end code");
  }
  {
    test::RecordingHost host;
    CheckRunEnded(RunProgramStream(host, input.Path(), output.Path(), ReusingAllocator::Instance()), host);
    const std::vector<std::uint8_t> stream = output.Contents();
    const test::ProgramStreamShape shape = test::WalkShape(stream.data(), stream.size());
    Require(shape.whole && shape.endsWithEndCode && (stream.size() == 4 || shape.beginsWithPack),
            "the program stream is not whole packs closed by the end code");
  }
  return 0;
}
