// Both conversion runs over a whole input file, as the command line and the
// dialog start them, through the real file layer on files in memory. Whatever
// the input, a run ends converted or at a format error, with its facts, and a
// finished output: the elementary
// stream closed by the program end code, the program stream whole packs
// followed by it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/memory_file.h"
#include "support/conversion_runs.h"
#include "support/program_stream_units.h"
#include "support/recording_host.h"

namespace korvane::fuzz {
namespace {

bool EndsWithEndCode(const std::vector<std::uint8_t>& bytes) {
  static const std::uint8_t kEndCode[] = {0x00, 0x00, 0x01, 0xB9};
  return bytes.size() >= 4 && std::equal(std::begin(kEndCode), std::end(kEndCode), bytes.end() - 4);
}

void CheckRunEnded(const RunResult& result, const test::RecordingHost& host, std::size_t inputSize) {
  const bool formatError = result.outcome == RunOutcome::FormatError;
  Require(result.outcome == RunOutcome::Converted || formatError, "the run did not convert");
  Require(result.formatErrorAt.has_value() == formatError, "a format error without its offset, or the reverse");
  Require(result.end.offset <= inputSize && (!formatError || *result.formatErrorAt == result.end.offset),
          "reading ended outside the input");
  Require(result.packets == host.packetsSeen.size(), "the packets counted are not those read");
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
    CheckRunEnded(test::RunElementary(host, input.Path(), output.Path(), ReusingAllocator::Instance()), host, size);
    Require(EndsWithEndCode(output.Contents()), "the elementary stream is not closed by the end code");
  }
  {
    test::RecordingHost host;
    CheckRunEnded(test::RunProgram(host, input.Path(), output.Path(), ReusingAllocator::Instance()), host, size);
    const std::vector<std::uint8_t> stream = output.Contents();
    const test::ProgramStreamShape shape = test::WalkShape(stream.data(), stream.size());
    Require(shape.whole && shape.endsWithEndCode && (stream.size() == 4 || shape.beginsWithPack),
            "the program stream is not whole packs closed by the end code");
  }
  return 0;
}
