// The sink on a thread of its own: every unit reaches it in order, with its
// bytes and fields as they were handed over, however the ring wraps; what the
// sink throws reaches the caller; an abandoned sink is called no more.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runs/access_unit_run.h"
#include "sink_thread/sink_thread.h"
#include "support/conversion_runs.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"
#include "support/thread_count.h"
#include "support/unit_recording.h"

namespace korvane::sink_thread {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One call as the sink saw it.
struct Call {
  std::string kind;
  Bytes bytes;
  std::int64_t pts = 0;
  std::int64_t dts = 0; // a picture's; an audio frame's duration
  std::uint8_t codingType = 0;
  bool key = false;
  std::optional<std::int64_t> restartShownPts;
  bool operator==(const Call&) const = default;
};

Call Made(std::string kind, Bytes bytes = {}, std::int64_t pts = 0, std::int64_t dts = 0) {
  Call call;
  call.kind = std::move(kind);
  call.bytes = std::move(bytes);
  call.pts = pts;
  call.dts = dts;
  return call;
}

std::ostream& operator<<(std::ostream& os, const Call& call) {
  return os << call.kind << " of " << call.bytes.size() << " bytes at " << call.pts;
}

class RecordingSink final : public streams::AccessUnitSink {
public:
  void Begin(const streams::StreamSet& streams) override {
    Call call = Made("begin");
    if (streams.video) {
      call.bytes.assign(streams.video->sequenceHeader.begin(), streams.video->sequenceHeader.end());
      call.pts = streams.video->format.width;
    }
    if (streams.audio)
      call.dts = streams.audio->format.sampleRate;
    Record(std::move(call));
  }
  void WritePicture(const streams::Picture& picture) override {
    Call call = Made("picture", Bytes(picture.bytes.begin(), picture.bytes.end()), picture.pts, picture.dts);
    call.codingType = picture.codingType;
    call.key = picture.key;
    call.restartShownPts = picture.restartShownPts;
    Record(std::move(call));
  }
  void WriteAudioFrame(const streams::AudioFrame& frame) override {
    Record(Made("audio", Bytes(frame.bytes.begin(), frame.bytes.end()), frame.pts, frame.duration));
  }
  void PartBegins(std::int64_t shownPts) override { Record(Made("part", {}, shownPts)); }
  void End() override { Record(Made("end")); }

  std::vector<Call> calls;
  std::vector<std::thread::id> threads;
  int throwAt = -1; // the call (0 = the first) that throws, never when negative

private:
  void Record(Call call) {
    if (static_cast<int>(calls.size()) == throwAt)
      throw std::runtime_error("the muxer refused " + call.kind);
    calls.push_back(std::move(call));
    threads.push_back(std::this_thread::get_id());
  }
};

Bytes Pattern(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((std::size_t{seed} * 131 + i * 7) >> 1);
  return bytes;
}

// A recording's worth of calls: the streams, then pictures and audio frames
// of sizes from none to several times the largest record the ring takes in
// one piece, now and then a part, then the end.
std::vector<Call> Script(std::size_t largest) {
  std::mt19937 random(11);
  std::vector<Call> calls;
  calls.push_back(Made("begin", Pattern(22, 1), 720, 48000));
  for (std::int64_t i = 0; i < 600; ++i) {
    std::size_t size = random() % (largest + 64);
    if (i % 97 == 5)
      size = largest * 3; // beyond half the ring: handed to the sink from the caller's thread
    if (i % 3 == 0) {
      calls.push_back(Made("audio", Pattern(size % 1200, static_cast<std::uint32_t>(i)), 1000 + i, 2160));
      continue;
    }
    Call picture = Made("picture", Pattern(size, static_cast<std::uint32_t>(i)), 3600 + i * 3600, i * 3600);
    picture.codingType = static_cast<std::uint8_t>(1 + i % 3);
    picture.key = i % 12 == 1;
    if (i % 50 == 7)
      picture.restartShownPts = i * 3600 - 1;
    calls.push_back(std::move(picture));
    if (i % 150 == 0)
      calls.push_back(Made("part", {}, i * 3600));
  }
  calls.push_back(Made("end"));
  return calls;
}

void Play(const std::vector<Call>& script, streams::AccessUnitSink& sink) {
  for (const Call& call : script) {
    if (call.kind == "begin") {
      streams::StreamSet streams;
      streams.video.emplace();
      streams.video->format.width = static_cast<std::uint32_t>(call.pts);
      Bytes header = call.bytes; // gone once Begin has returned
      streams.video->sequenceHeader = header;
      streams.audio.emplace();
      streams.audio->format.sampleRate = static_cast<std::uint32_t>(call.dts);
      sink.Begin(streams);
      header.assign(header.size(), 0xEE);
    } else if (call.kind == "picture") {
      Bytes bytes = call.bytes;
      streams::Picture picture;
      picture.bytes = bytes;
      picture.pts = call.pts;
      picture.dts = call.dts;
      picture.codingType = call.codingType;
      picture.key = call.key;
      picture.restartShownPts = call.restartShownPts;
      sink.WritePicture(picture);
      bytes.assign(bytes.size(), 0xEE); // the caller's bytes are valid during the call only
    } else if (call.kind == "audio") {
      Bytes bytes = call.bytes;
      sink.WriteAudioFrame({bytes, call.pts, call.dts});
      bytes.assign(bytes.size(), 0xEE);
    } else if (call.kind == "part") {
      sink.PartBegins(call.pts);
    } else {
      sink.End();
    }
  }
}

// Rings that wrap every few units, every few dozen, and the default one.
class SinkThreadRings : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SinkThreadRings, EveryUnitReachesTheSinkInOrderAsItWasHandedOver) {
  const std::size_t capacity = GetParam();
  const std::vector<Call> script = Script(std::min<std::size_t>(capacity / 2, 100000));
  RecordingSink sink;
  {
    SinkThread relayed(sink, capacity);
    ASSERT_TRUE(relayed.Start());
    Play(script, relayed);
  }
  ASSERT_EQ(sink.calls.size(), script.size());
  for (std::size_t i = 0; i < script.size(); ++i) {
    ASSERT_EQ(sink.calls[i], script[i]) << "call " << i;
  }
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i].bytes.size() < 256) {
      EXPECT_NE(sink.threads[i], std::this_thread::get_id()) << "call " << i << " ran on the caller's thread";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SmallAndLarge, SinkThreadRings,
                         ::testing::Values(std::size_t{2048}, std::size_t{64} * 1024, SinkThread::kDefaultCapacity));

TEST(SinkThread, WithoutStartEveryCallGoesStraightToTheSink) {
  const std::vector<Call> script = Script(1000);
  RecordingSink sink;
  SinkThread relayed(sink, 4096);
  Play(script, relayed);
  EXPECT_EQ(sink.calls, script);
  for (const std::thread::id thread : sink.threads)
    EXPECT_EQ(thread, std::this_thread::get_id());
}

// The muxer refusing the streams, a picture early on, one after the ring has
// wrapped many times, and the end.
class SinkThreadFailures : public ::testing::TestWithParam<int> {};

TEST_P(SinkThreadFailures, WhatTheSinkThrowsReachesTheCallerAndNothingFollowsIt) {
  const std::vector<Call> script = Script(700);
  const int throwAt = GetParam() < 0 ? static_cast<int>(script.size()) - 1 : GetParam();
  RecordingSink sink;
  sink.throwAt = throwAt;
  SinkThread relayed(sink, 4096);
  ASSERT_TRUE(relayed.Start());
  EXPECT_THROW(
      {
        try {
          Play(script, relayed);
        } catch (const std::runtime_error& error) {
          EXPECT_EQ(std::string(error.what()), "the muxer refused " + script[static_cast<std::size_t>(throwAt)].kind);
          throw;
        }
      },
      std::runtime_error);
  relayed.Abandon();
  EXPECT_EQ(sink.calls.size(), static_cast<std::size_t>(throwAt));
}

INSTANTIATE_TEST_SUITE_P(Calls, SinkThreadFailures, ::testing::Values(0, 4, 450, -1));

TEST(SinkThread, AnAbandonedSinkIsNotCalledAgainAndNeverEnded) {
  std::vector<Call> script = Script(700);
  script.pop_back(); // no end: the run was stopped
  RecordingSink sink;
  {
    SinkThread relayed(sink, 4096);
    ASSERT_TRUE(relayed.Start());
    Play(script, relayed);
    relayed.Abandon();
    const std::size_t called = sink.calls.size();
    EXPECT_LE(called, script.size());
    relayed.Abandon(); // again, and once more by the destructor: harmless
    EXPECT_EQ(sink.calls.size(), called);
  }
  for (const Call& call : sink.calls)
    EXPECT_NE(call.kind, "end");
}

// --- The access-unit run ------------------------------------------------------

// An output that notes, in order, what the run asked of it and on which
// thread each unit reached its sink.
class ThreadNotingOutput final : public UnitOutput, private streams::AccessUnitSink {
public:
  explicit ThreadNotingOutput(bool wantsThread) : m_wantsThread(wantsThread) {}
  std::optional<FailedFile> Open() override {
    Note("open");
    return std::nullopt;
  }
  streams::AccessUnitSink& Sink() override { return *this; }
  void Close() override { Note("close"); }
  void Remove() noexcept override { Note("remove"); }
  bool WantsSinkThread() const override { return m_wantsThread; }

  std::vector<std::string> events; // open, close, remove, end, and "unit" once for a run of units
  std::size_t unitsOnRunThread = 0;
  std::size_t unitsElsewhere = 0;
  bool readAhead = false; // the input read on a thread of its own while the first units came

private:
  void Begin(const streams::StreamSet&) override { Unit(); }
  void WritePicture(const streams::Picture&) override { Unit(); }
  void WriteAudioFrame(const streams::AudioFrame&) override { Unit(); }
  void End() override { Note("end"); }
  void Unit() {
    // A muxer slower than the cutting, so that a stopped run finds units
    // handed over and not yet muxed.
    if (std::this_thread::get_id() != m_runThread)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    const std::lock_guard guard(m_lock);
    // The reading thread ends with the file: looked for while the first
    // units come, it is there if the run reads ahead at all.
    if (unitsOnRunThread + unitsElsewhere < 100 && !readAhead)
      readAhead = test::HasThreadNamed("korvane-read");
    ++(std::this_thread::get_id() == m_runThread ? unitsOnRunThread : unitsElsewhere);
    if (events.empty() || events.back() != "unit")
      events.emplace_back("unit");
  }
  void Note(const char* event) {
    const std::lock_guard guard(m_lock);
    events.emplace_back(event);
  }

  const bool m_wantsThread;
  const std::thread::id m_runThread = std::this_thread::get_id();
  std::mutex m_lock;
};

// Reads slowly enough that the muxing thread is at work when a stopped run
// gives its output up.
class SlowHost : public test::RecordingHost {
public:
  void PacketRead(const std::uint8_t* packet, std::size_t length, std::uint64_t offset) override {
    std::this_thread::sleep_for(std::chrono::microseconds(10));
    RecordingHost::PacketRead(packet, length, offset);
  }
};

class NoIoThreadsHost final : public SlowHost {
public:
  IoThreads FileIoThreads() const override { return IoThreads::None; }
};

struct RunThreadsCase {
  const char* name;
  bool manyCores;
  bool fileThreads;
  bool outputWantsThread;
  bool stopped;
  bool elsewhere; // the units muxed on a thread of their own
};
void PrintTo(const RunThreadsCase& c, std::ostream* os) { *os << c.name; }

class AccessUnitRunThreads : public ::testing::TestWithParam<RunThreadsCase> {};

TEST_P(AccessUnitRunThreads, MuxOnAThreadOfTheirOwnOnlyWhereHostAndOutputLetThemAndEndBeforeTheOutputCloses) {
  const RunThreadsCase& c = GetParam();
  test::TempDir dir;
  const test::UnitRecording recording(3, 600); // 2.6 MB: ten hand-overs, and ten of the file layer's blocks
  const std::string input = dir.File("rec.pva");
  test::WriteFile(input, recording.File());

  SlowHost withThreads;
  NoIoThreadsHost withoutThreads;
  test::RecordingHost& host = c.fileThreads ? withThreads : withoutThreads;
  if (c.stopped)
    host.stopBeforePacket = static_cast<int>(recording.packets.size() / 2);
  test::ManyCoresHost cores(host);
  ThreadNotingOutput output(c.outputWantsThread);
  const RunResult result =
      RunAccessUnits(c.manyCores ? static_cast<RunHost&>(cores) : host, RunFile{input}, output, ReadPolicy::Resync);

  EXPECT_EQ(result.outcome, c.stopped ? RunOutcome::Stopped : RunOutcome::Converted);
  if (c.stopped) {
    // Units handed over but not yet muxed are dropped with the output; none
    // reach it once it is removed.
    if (output.events.size() == 3 && output.events[1] == "unit")
      output.events.erase(output.events.begin() + 1);
    EXPECT_EQ(output.events, (std::vector<std::string>{"open", "remove"}));
  } else {
    EXPECT_EQ(output.events, (std::vector<std::string>{"open", "unit", "end", "close"}));
    EXPECT_GT(c.elsewhere ? output.unitsElsewhere : output.unitsOnRunThread, 0u);
    EXPECT_EQ(output.readAhead, c.elsewhere) << "the input is read ahead when the units are muxed elsewhere";
  }
  EXPECT_EQ(c.elsewhere ? output.unitsOnRunThread : output.unitsElsewhere, 0u);
  EXPECT_EQ(test::FileThreadsOnceSettled(), 0u) << "a thread outlived the run";
}

INSTANTIATE_TEST_SUITE_P(Hosts, AccessUnitRunThreads,
                         ::testing::Values(RunThreadsCase{"ManyCores", true, true, true, false, true},
                                           RunThreadsCase{"ManyCoresStopped", true, true, true, true, true},
                                           RunThreadsCase{"FewCores", false, true, true, false, false},
                                           RunThreadsCase{"NoFileThreads", true, false, true, false, false},
                                           RunThreadsCase{"OutputOnAPipe", true, true, false, false, false}),
                         [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
} // namespace korvane::sink_thread
