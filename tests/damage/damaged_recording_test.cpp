// A real-content recording damaged in many seeded ways, as reception and
// disks damage them: bits flipped in headers and payloads, packets dropped,
// duplicated or made up, garbage bytes inserted, the file cut short. Both
// runs must finish every output: the program end code at the end,
// and a program stream of whole packs. Where the damage leaves the packet
// sync intact, the run converts to the end and ffmpeg reads the program
// stream without a complaint from its demuxer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "recording_damage.h"
#include "support/conversion_runs.h"
#include "support/program_stream_units.h"
#include "support/pva_builder.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::Bytes;
using test::Packets;

constexpr unsigned kSeedsPerDamage = 24;

struct Damage {
  const char* name;
  bool keepsSync;
  void (*toPackets)(Packets&, std::mt19937&);
  void (*toBytes)(Bytes&, std::mt19937&);
};

void EverythingThatKeepsSync(Packets& packets, std::mt19937& rng) {
  test::FlipPayloadBits(packets, rng);
  test::DropPackets(packets, rng);
  test::DuplicatePackets(packets, rng);
  test::InsertGarbagePackets(packets, rng);
}

const Damage kDamages[] = {
    {"PayloadBitFlips", true, &test::FlipPayloadBits, nullptr},
    {"DroppedPackets", true, &test::DropPackets, nullptr},
    {"DuplicatedPackets", true, &test::DuplicatePackets, nullptr},
    {"GarbagePackets", true, &test::InsertGarbagePackets, nullptr},
    {"CutShort", true, nullptr, &test::CutShort},
    {"AllOfThese", true, &EverythingThatKeepsSync, &test::CutShort},
    {"HeaderBitFlips", false, &test::FlipHeaderBits, nullptr},
    {"GarbageBytes", false, nullptr, &test::InsertGarbageBytes},
};

void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.name; }

const Packets& Recording() {
  static const Packets packets = [] {
    const char* path = std::getenv("KORVANE_DAMAGE_RECORDING");
    return path ? test::SplitPackets(test::ReadFile(path)) : Packets{};
  }();
  return packets;
}

// What ffmpeg's MPEG program-stream demuxer ("[mpeg @ ...]") reports at error
// level while the file is decoded, and ffmpeg failing as a whole. Decoders'
// complaints about damaged pictures and audio frames are expected and ignored.
std::string DemuxerErrors(const std::string& path) {
  const char* ffmpeg = std::getenv("KORVANE_FFMPEG");
  const std::string command = std::string(ffmpeg ? ffmpeg : "ffmpeg") +
                              " -hide_banner -nostdin -loglevel level+error -i '" + path + "' -f null - 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return "ffmpeg could not be started";
  std::string errors;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe))
    if (std::string(line).find("[mpeg @") != std::string::npos)
      errors += line;
  const int status = ::pclose(pipe);
  if (status != 0)
    errors += "ffmpeg failed, status " + std::to_string(status) + "\n";
  return errors;
}

bool EndsWithEndCode(const Bytes& bytes) {
  return bytes.size() >= 4 && Bytes(bytes.end() - 4, bytes.end()) == Bytes{0x00, 0x00, 0x01, 0xB9};
}

class DamagedRecordingTest : public ::testing::TestWithParam<Damage> {
protected:
  // Runs one conversion; checks what every run must show, whatever the damage.
  RunOutcome Convert(test::ConversionCall run, const std::string& output) {
    test::RecordingHost host;
    const RunOutcome outcome = run(host, m_input, output, BlockAllocator::Heap()).outcome;
    EXPECT_TRUE(outcome == RunOutcome::Converted || outcome == RunOutcome::FormatError);
    return outcome;
  }

  test::TempDir m_dir;
  const std::string m_input = m_dir.File("damaged.pva");
  const std::string m_elementary = m_dir.File("damaged.pva.m2v");
  const std::string m_program = m_dir.File("damaged.pva.mpg");
};

TEST_P(DamagedRecordingTest, EveryRunFinishesItsOutput) {
  const Damage& damage = GetParam();
  ASSERT_FALSE(Recording().empty()) << "no recording: KORVANE_DAMAGE_RECORDING names the file the test tools made";

  for (unsigned seed = 1; seed <= kSeedsPerDamage; ++seed) {
    SCOPED_TRACE(std::string(damage.name) + ", seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    Packets packets = Recording();
    if (damage.toPackets)
      damage.toPackets(packets, rng);
    Bytes damaged = test::JoinPackets(packets);
    if (damage.toBytes)
      damage.toBytes(damaged, rng);
    test::WriteFile(m_input, damaged);

    const RunOutcome elementary = Convert(&test::RunElementary, m_elementary);
    EXPECT_TRUE(EndsWithEndCode(test::ReadFile(m_elementary)));

    const RunOutcome program = Convert(&test::RunProgram, m_program);
    const Bytes stream = test::ReadFile(m_program);
    const test::ProgramStreamShape shape = test::WalkShape(stream.data(), stream.size());
    EXPECT_TRUE(shape.whole && shape.endsWithEndCode) << "not whole packs closed by the end code";
    if (!damage.keepsSync)
      continue;
    EXPECT_EQ(elementary, RunOutcome::Converted);
    EXPECT_EQ(program, RunOutcome::Converted);
    if (shape.packs > 0) {
      EXPECT_EQ(DemuxerErrors(m_program), "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeded, DamagedRecordingTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvane
