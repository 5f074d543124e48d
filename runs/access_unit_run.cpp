#include "runs/access_unit_run.h"

#include "platform/file.h"
#include "pva/packet_counters.h"
#include "pva/pva_packet.h"
#include "pva/resyncing_reader.h"
#include "runs/packet_loop.h"
#include "runs/run_files.h"
#include "streams/stream_demultiplexer.h"
#include "streams/video_gap_filler.h"

namespace korvane {
namespace {

mending::MendStream StreamOf(std::uint8_t streamId) {
  return streamId == PVA_STREAM_AUDIO ? mending::MendStream::Audio : mending::MendStream::Video;
}

// Reads every packet, stepping over damage, and hands each to the
// demultiplexer once its counter has been checked: a packet recorded twice
// goes, a jump tells the demultiplexer that its stream lost data.
InputEnd ReadResyncing(File& input, RunHost& host, ProgressReporter& progress,
                       streams::StreamDemultiplexer& demultiplexer, RunResult& result) {
  mending::MendListener& mends = result.mends;
  ResyncingPacketReader reader(input);
  PacketCounters counters;
  InputEnd end;
  for (;;) {
    if (host.StopRequested()) {
      end.reason = InputEnd::Reason::Stopped;
      break;
    }
    const ResyncingPacketReader::Result next = reader.Next();
    if (next.skipped > 0)
      mends.Mended({mending::Mend::Kind::BytesSkipped, mending::MendStream::Both, next.skippedAt, 0,
                    static_cast<std::int64_t>(next.skipped), 0});
    progress.Advance(reader.Consumed() - end.offset);
    end.offset = reader.Consumed();
    if (!next.packet)
      break;
    ++result.packets;
    host.PacketRead(next.bytes, next.length, next.offset);
    if (next.cutShort) {
      end.cutShortBytes = next.length;
      end.tailHandedOn = true;
    }
    const std::uint8_t streamId = next.bytes[2];
    const CounterStep step = counters.Take(next.bytes, next.length);
    if (step.kind == CounterStep::Kind::Repeat) {
      mends.Mended({mending::Mend::Kind::PacketRepeated, StreamOf(streamId), next.offset, 0, 1, 0});
      continue;
    }
    if (step.kind == CounterStep::Kind::Jump) {
      mends.Mended({mending::Mend::Kind::PacketsLost, StreamOf(streamId), next.offset, 0, step.lost, 0});
      demultiplexer.Lose(streamId);
    }
    demultiplexer.Packet(next.bytes, next.length);
  }
  host.InputEnded(end);
  return end;
}

} // namespace

RunResult RunAccessUnits(RunHost& host, const RunFile& inputFile, UnitOutput& output, ReadPolicy policy) {
  RunResult result;
  File input;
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
  ProgressReporter progress(host, fileLength);
  progress.Start();

  const bool mend = policy == ReadPolicy::Resync;
  std::optional<streams::VideoGapFiller> videoFiller;
  if (mend && !output.HasClock())
    videoFiller.emplace(output.Sink(), result.mends);
  streams::StreamDemultiplexer demultiplexer(videoFiller ? *videoFiller : output.Sink(),
                                             mend ? &result.mends : nullptr);
  if (mend) {
    result.end = ReadResyncing(input, host, progress, demultiplexer, result);
  } else {
    std::uint8_t packet[PVA_MAX_PACKET_SIZE];
    result.end = ReadPackets(input, host, progress, packet, [&](std::uint8_t* bytes, std::size_t length) {
      ++result.packets;
      demultiplexer.Packet(bytes, length);
    });
  }
  if (result.end.reason == InputEnd::Reason::Stopped) {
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
  return result;
}

} // namespace korvane
