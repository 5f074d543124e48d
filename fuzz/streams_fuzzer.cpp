// The container and demux path over a whole input file, as korvane-cli runs
// it, through the real file layer on a file in memory, into a sink that
// checks what a muxer relies on. Whatever the input: the sink is begun once,
// before any unit, and ended once; the first picture is a key picture; every
// picture's DTS rises and lies at or below its PTS; audio time stamps rise;
// no unit is empty or larger than the blocks that hold it. The same holds
// for the mending runs, with a clock and without, and for a cut one.
#include <cstdint>
#include <optional>

#include "cutting/cut_list.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/memory_file.h"
#include "runs/access_unit_run.h"
#include "streams/audio_frame_cutter.h"
#include "streams/picture_cutter.h"
#include "support/recording_host.h"

namespace korvane::fuzz {
namespace {

class CheckingSink final : public streams::AccessUnitSink {
public:
  void Begin(const streams::StreamSet& set) override {
    Require(!m_begun, "the sink is begun twice");
    Require(set.video || set.audio, "the sink is begun without a stream");
    Require(!set.video || set.video->sequenceHeader.size() >= 4, "a video stream without its sequence header");
    m_begun = true;
    m_video = set.video.has_value();
    m_audio = set.audio.has_value();
  }
  void WritePicture(const streams::Picture& picture) override {
    Require(m_begun && !m_ended && m_video, "a picture outside the stream");
    Require(!picture.bytes.empty() && picture.bytes.size() <= streams::PictureCutter::kDefaultCapacity,
            "a picture empty or larger than its block");
    Require(m_lastDts || picture.key, "the first picture is no key picture");
    Require(picture.dts <= picture.pts, "a PTS below its DTS");
    Require(!m_lastDts || picture.dts > *m_lastDts, "a DTS that does not rise");
    m_lastDts = picture.dts;
  }
  void WriteAudioFrame(const streams::AudioFrame& frame) override {
    Require(m_begun && !m_ended && m_audio, "an audio frame outside the stream");
    Require(frame.bytes.size() > 4 && frame.bytes.size() <= streams::AudioFrameCutter::kMaxFrameBytes,
            "an audio frame of an impossible size");
    Require(frame.duration > 0, "an audio frame without a duration");
    Require(!m_lastAudioPts || frame.pts > *m_lastAudioPts, "audio time stamps that do not rise");
    m_lastAudioPts = frame.pts;
  }
  void End() override {
    Require(m_begun && !m_ended, "the sink is ended without a beginning, or twice");
    m_ended = true;
  }

  bool Consistent() const { return m_begun == m_ended; }

private:
  bool m_begun = false;
  bool m_ended = false;
  bool m_video = false;
  bool m_audio = false;
  std::optional<std::int64_t> m_lastDts;
  std::optional<std::int64_t> m_lastAudioPts;
};

class MemoryOutput final : public UnitOutput {
public:
  std::optional<FailedFile> Open() override { return std::nullopt; }
  streams::AccessUnitSink& Sink() override { return sink; }
  void Close() override { Require(sink.Consistent(), "the sink was begun but not ended"); }
  void Remove() noexcept override {}

  CheckingSink sink;
};

// An output without a clock, as the demux: mending fills lost video there.
class ClocklessOutput final : public UnitOutput {
public:
  std::optional<FailedFile> Open() override { return std::nullopt; }
  streams::AccessUnitSink& Sink() override { return sink; }
  void Close() override { Require(sink.Consistent(), "the sink was begun but not ended"); }
  void Remove() noexcept override {}
  bool HasClock() const override { return false; }

  CheckingSink sink;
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
  Require(result.wroteUnits || (!result.firstShownPts && !result.firstAudioPts), "units written but not told");

  // Mending: the whole input is read whatever it holds, and what comes out
  // keeps the same rules.
  MemoryOutput mended;
  const RunResult mending = RunAccessUnits(host, {input.Path()}, mended, ReadPolicy::Resync);
  Require(mending.outcome == RunOutcome::Converted, "a mending run stopped");
  Require(mending.end.offset == size, "a mending run did not read the whole input");
  ClocklessOutput clockless;
  Require(RunAccessUnits(host, {input.Path()}, clockless, ReadPolicy::Resync).outcome == RunOutcome::Converted,
          "a mending run without a clock stopped");
  // Cutting: parts shorter than a group, a part from the start, one to the end.
  constexpr std::int64_t kSecond = cutting::kTicksPerSecond;
  const cutting::CutList cuts = cutting::KeepingParts({{0, kSecond / 2},
                                                       {kSecond, kSecond + kSecond / 4},
                                                       {2 * kSecond, 3 * kSecond},
                                                       {5 * kSecond, cutting::kRecordingEnd}});
  MemoryOutput cut;
  Require(RunAccessUnits(host, {input.Path()}, cut, ReadPolicy::Resync, &cuts).outcome == RunOutcome::Converted,
          "a cutting run stopped");
  return 0;
}
