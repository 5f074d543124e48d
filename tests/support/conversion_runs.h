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

// Around an access-unit output: asks the run to read its input ahead on a
// thread of its own, as the Matroska and MPEG-TS outputs do.
class ReadingAheadOutput final : public UnitOutput {
public:
  explicit ReadingAheadOutput(UnitOutput& inner) : m_inner(inner) {}
  std::optional<FailedFile> Open() override { return m_inner.Open(); }
  streams::AccessUnitSink& Sink() override { return m_inner.Sink(); }
  void Close() override { m_inner.Close(); }
  void Remove() noexcept override { m_inner.Remove(); }
  bool HasClock() const override { return m_inner.HasClock(); }
  Reading InputReading() const override { return Reading::Ahead; }
  bool WantsSinkThread() const override { return m_inner.WantsSinkThread(); }

private:
  UnitOutput& m_inner;
};

// The program stream written from the mended pictures and audio frames, as
// --repair writes it (an access-unit run), its input read ahead on a thread.
// It takes no buffers from the allocator.
inline RunResult RunRepairedProgramReadingAhead(RunHost& host, const std::string& input, const std::string& output,
                                                BlockAllocator& /*allocator*/ = BlockAllocator::Heap()) {
  RepairedProgramStreamOutput written(output);
  ReadingAheadOutput ahead(written);
  return RunAccessUnits(host, RunFile{input}, ahead, ReadPolicy::Resync);
}

// Forwards to the host a test made, and lets the run keep as many cores
// busy as muxing on a thread of its own needs, whatever this machine has.
class ManyCoresHost final : public RunHost {
public:
  explicit ManyCoresHost(RunHost& inner) : m_inner(inner) {}
  void SetProgress(int position) override { m_inner.SetProgress(position); }
  bool StopRequested() override { return m_inner.StopRequested(); }
  void PacketRead(const std::uint8_t* packet, std::size_t length, std::uint64_t offset) override {
    m_inner.PacketRead(packet, length, offset);
  }
  void InputEnded(const InputEnd& end) override { m_inner.InputEnded(end); }
  IoThreads FileIoThreads() const override { return m_inner.FileIoThreads(); }
  unsigned CoresForRun() const override { return 8; }

private:
  RunHost& m_inner;
};

// The same, its packs put together on a thread of their own beside the one
// that cuts the pictures and audio frames (sink_thread/sink_thread.h).
inline RunResult RunRepairedProgramOnSinkThread(RunHost& host, const std::string& input, const std::string& output,
                                                BlockAllocator& /*allocator*/ = BlockAllocator::Heap()) {
  RepairedProgramStreamOutput written(output);
  ReadingAheadOutput ahead(written);
  ManyCoresHost cores(host);
  return RunAccessUnits(cores, RunFile{input}, ahead, ReadPolicy::Resync);
}

} // namespace korvane::test
