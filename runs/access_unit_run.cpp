#include "runs/access_unit_run.h"

#include "cutting/cut_filter.h"
#include "platform/file.h"
#include "pva/packet_counters.h"
#include "pva/pva_packet.h"
#include "runs/packet_loop.h"
#include "runs/run_files.h"
#include "sink_thread/sink_thread.h"
#include "streams/span_meter.h"
#include "streams/stream_demultiplexer.h"
#include "streams/video_gap_filler.h"

namespace korvane {
namespace {

mending::MendStream StreamOf(std::uint8_t streamId) {
  return streamId == PVA_STREAM_AUDIO ? mending::MendStream::Audio : mending::MendStream::Video;
}

void TellSkipped(mending::MendListener& mends, std::uint64_t skipped, std::uint64_t at) {
  if (skipped > 0)
    mends.Mended(
        {mending::Mend::Kind::BytesSkipped, mending::MendStream::Both, at, 0, static_cast<std::int64_t>(skipped), 0});
}

// Hands a packet read past damage to the demultiplexer once its counter has
// been checked: a packet recorded twice goes, a jump tells the demultiplexer
// that its stream lost data.
void TakeMended(const ReadPacket& read, PacketCounters& counters, streams::StreamDemultiplexer& demultiplexer,
                mending::MendListener& mends) {
  TellSkipped(mends, read.skipped, read.skippedAt);
  const std::uint8_t streamId = read.bytes[2];
  const CounterStep step = counters.Take(read.bytes, read.length);
  if (step.kind == CounterStep::Kind::Repeat) {
    mends.Mended({mending::Mend::Kind::PacketRepeated, StreamOf(streamId), read.offset, 0, 1, 0});
    return;
  }
  if (step.kind == CounterStep::Kind::Jump) {
    mends.Mended({mending::Mend::Kind::PacketsLost, StreamOf(streamId), read.offset, 0, step.lost, 0});
    demultiplexer.Lose(streamId);
  }
  demultiplexer.Packet(read.bytes, read.length);
}

// The run's thread, the sink's, and the file layer's reading and writing
// threads, each busy for part of the time: on fewer cores the hand-over of
// every unit costs more than the overlap gives.
constexpr unsigned kCoresForSinkThread = 4;

} // namespace

RunResult RunAccessUnits(RunHost& host, const RunFile& inputFile, UnitOutput& output, ReadPolicy policy,
                         const cutting::CutList* cuts) {
  RunResult result;
  File input(host.FileIoThreads(), output.InputReading());
  if (std::optional<FailedFile> failed = OpenRunInput(input, inputFile)) {
    result.outcome = RunOutcome::InputNotOpened;
    result.failedFile = std::move(failed);
    return result;
  }
  const std::uint64_t fileLength = input.Length();
  if (std::optional<FailedFile> failed = output.Open()) {
    input.Close();
    result.outcome = RunOutcome::OutputNotCreated;
    result.failedFile = std::move(failed);
    return result;
  }
  // What a cut output keeps of the recording is not known before its end.
  if (input.IsRegular() && !cuts)
    output.ExpectInput(fileLength);
  ProgressReporter progress(host, fileLength);
  progress.Start();

  std::optional<sink_thread::SinkThread> sinkThread;
  if (output.WantsSinkThread() && host.FileIoThreads() == IoThreads::Allowed &&
      host.CoresForRun() >= kCoresForSinkThread) {
    sinkThread.emplace(output.Sink());
    if (!sinkThread->Start())
      sinkThread.reset();
  }
  // With the muxing on a thread of its own, cutting the units keeps this one
  // busy: the copy out of the page cache goes to another core.
  if (sinkThread)
    input.SetReading(Reading::Ahead);
  streams::AccessUnitSink& sink = sinkThread ? *sinkThread : output.Sink();

  const bool mend = policy == ReadPolicy::Resync;
  // Lost video is filled where the output has no clock, and measured where
  // it stays a gap.
  std::optional<streams::VideoGapFiller> videoFiller;
  if (mend)
    videoFiller.emplace(sink, result.mends,
                        output.HasClock() ? streams::VideoGapFiller::Mode::Measure
                                          : streams::VideoGapFiller::Mode::Fill);
  streams::AccessUnitSink& written = videoFiller ? *videoFiller : sink;
  // Cuts come before the video gap filler: the time line it fills is the output's.
  std::optional<cutting::CutFilter> cutter;
  if (cuts)
    cutter.emplace(*cuts, written);
  // Measured before any cut: how long the mended recording plays.
  streams::SpanMeter span(cutter ? static_cast<streams::AccessUnitSink&>(*cutter) : written);
  streams::StreamDemultiplexer demultiplexer(span, mend ? &result.mends : nullptr);
  // The filler holds each anchor picture until the next: where the cutter
  // keeps it rather than as a copy of every one.
  if (videoFiller && !output.HasClock())
    videoFiller->BorrowFrom(demultiplexer.Pictures());
  PacketCounters counters;
  std::uint8_t packet[PVA_MAX_PACKET_SIZE];
  result.end = ReadPackets(
      input, policy, host, progress, packet,
      [&](const ReadPacket& read) {
        ++result.packets;
        if (mend)
          TakeMended(read, counters, demultiplexer, result.mends);
        else
          demultiplexer.Packet(read.bytes, read.length);
      },
      mend ? &counters : nullptr);
  if (mend)
    TellSkipped(result.mends, result.end.skipped, result.end.skippedAt);
  if (result.end.reason == InputEnd::Reason::Stopped) {
    if (sinkThread)
      sinkThread->Abandon();
    input.Close();
    output.Remove();
    result.outcome = RunOutcome::Stopped;
    return result;
  }
  demultiplexer.End();
  input.Close();
  output.Close();

  const streams::StartGate& gate = demultiplexer.Gate();
  if (result.end.reason == InputEnd::Reason::EndOfInput) {
    result.outcome = RunOutcome::Converted;
  } else {
    result.outcome = RunOutcome::FormatError;
    result.formatErrorAt = result.end.offset;
  }
  result.wroteUnits = gate.Begun();
  result.firstShownPts = gate.FirstShownPts();
  result.firstAudioPts = gate.FirstAudioPts();
  result.unitSpan = span.Span();
  if (cutter) {
    const cutting::CutSummary& summary = cutter->Summary();
    result.wroteUnits = result.wroteUnits && (summary.firstShownPts || summary.firstAudioPts);
    result.firstShownPts = summary.firstShownPts;
    result.firstAudioPts = summary.firstAudioPts;
    result.cuts = summary;
  }
  return result;
}

} // namespace korvane
