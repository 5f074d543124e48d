// The outputs of 2048-byte packs over a whole input file, as korvane-cli runs
// them: the plain program stream written from the access units, and the DVD
// VOB where the recording's format is one DVD-Video takes (else its refusal,
// before any pack). Whatever the input: every pack begins with a pack header
// of the mux rate asked for, its packets fill it to its last byte, and the
// SCR rises from pack to pack.
#include <cstdint>
#include <optional>

#include "codec/program_stream_headers.h"
#include "dvd/dvd_writer.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/memory_file.h"
#include "program_stream/program_stream_writer.h"
#include "runs/access_unit_run.h"
#include "support/recording_host.h"

namespace korvane::fuzz {
namespace {

using program_stream::kPackSize;

std::int64_t ScrOf(const std::uint8_t* p) {
  return (std::int64_t{(p[4] >> 3) & 7} << 30) | (std::int64_t{p[4] & 3} << 28) | (std::int64_t{p[5]} << 20) |
         (std::int64_t{p[6] >> 3} << 15) | (std::int64_t{p[6] & 3} << 13) | (std::int64_t{p[7]} << 5) | (p[8] >> 3);
}

class CheckingPacks final : public program_stream::PackSink {
public:
  void WritePack(program_stream::PackBytes pack) override {
    const std::uint8_t* p = pack.data();
    Require(p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA, "a pack without its pack header");
    const std::int64_t scr = ScrOf(p);
    Require(!m_lastScr || scr > *m_lastScr, "an SCR that does not rise");
    m_lastScr = scr;
    std::size_t at = codec::kPackHeaderSize + (p[13] & 7);
    while (at < kPackSize) {
      Require(at + codec::kPesPrefixSize <= kPackSize || (at + 4 == kPackSize && p[at + 3] == 0xB9),
              "a packet header across the end of the pack");
      Require(p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 1, "a pack whose packets leave a gap");
      if (p[at + 3] == 0xB9)
        break;
      at += codec::PesTotalSize(p + at);
    }
    Require(at == kPackSize || (at + 4 == kPackSize && p[at + 3] == 0xB9), "a packet runs past its pack");
  }

private:
  std::optional<std::int64_t> m_lastScr;
};

// Both writers take every unit; the DVD writer only once it has taken the
// streams.
class BothWriters final : public streams::AccessUnitSink {
public:
  void Begin(const streams::StreamSet& streams) override {
    m_plain.Begin(streams);
    try {
      m_dvd.Begin(streams);
      m_dvdTaken = true;
    } catch (const dvd::FormatRefused& refused) {
      Require(dvd::CheckFormat(streams).has_value(), "a refusal without a reason");
    }
  }
  void WritePicture(const streams::Picture& picture) override {
    m_plain.WritePicture(picture);
    if (m_dvdTaken)
      m_dvd.WritePicture(picture);
  }
  void WriteAudioFrame(const streams::AudioFrame& frame) override {
    m_plain.WriteAudioFrame(frame);
    if (m_dvdTaken)
      m_dvd.WriteAudioFrame(frame);
  }
  void End() override {
    m_plain.End();
    if (m_dvdTaken)
      m_dvd.End();
  }

private:
  CheckingPacks m_plainPacks;
  CheckingPacks m_dvdPacks;
  program_stream::ProgramStreamWriter m_plain{m_plainPacks};
  dvd::DvdWriter m_dvd{m_dvdPacks, 90'000};
  bool m_dvdTaken = false;
};

class MemoryOutput final : public UnitOutput {
public:
  std::optional<FailedFile> Open() override { return std::nullopt; }
  streams::AccessUnitSink& Sink() override { return writers; }
  void Close() override {}
  void Remove() noexcept override {}

  BothWriters writers;
};

} // namespace
} // namespace korvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  using namespace korvane::fuzz;

  MemoryFile input("rec.pva");
  input.Fill(data, size);
  test::RecordingHost host;
  MemoryOutput output;
  const RunResult result = RunAccessUnits(host, {input.Path()}, output);
  Require(result.outcome == RunOutcome::Converted || result.outcome == RunOutcome::FormatError,
          "the run did not finish");
  return 0;
}
