#include "runs/access_unit_run.h"

#include "platform/file.h"
#include "pva/packet_counters.h"
#include "pva/pva_packet.h"
#include "pva/resyncing_reader.h"
#include "runs/packet_loop.h"
#include "streams/stream_demultiplexer.h"

namespace korvane {
namespace {

mending::MendStream StreamOf(std::uint8_t streamId) {
  return streamId == PVA_STREAM_AUDIO ? mending::MendStream::Audio : mending::MendStream::Video;
}

// Reads every packet, stepping over damage, and hands each to the
// demultiplexer once its counter has been checked: a packet recorded twice
// goes, a jump tells the demultiplexer that its stream lost data.
InputEnd ReadResyncing(File& input, RunHost& host, ProgressReporter& progress,
                       streams::StreamDemultiplexer& demultiplexer, mending::MendListener& mends) {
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

UnitRunResult RunAccessUnits(RunHost& host, const std::string& inputPath, UnitOutput& output, ReadPolicy policy) {
  UnitRunResult result;
  File input;
  if (!input.OpenRead(inputPath)) {
    result.outcome = RunOutcome::InputNotOpened;
    return result;
  }
  const std::uint64_t fileLength = input.Length();
  if (!output.Open()) {
    input.Close();
    result.outcome = RunOutcome::OutputNotCreated;
    return result;
  }
  ProgressReporter progress(host, fileLength);
  progress.Start();

  const bool mend = policy == ReadPolicy::Resync;
  streams::StreamDemultiplexer demultiplexer(output.Sink(), mend ? &result.mends : nullptr);
  InputEnd end;
  if (mend) {
    end = ReadResyncing(input, host, progress, demultiplexer, result.mends);
  } else {
    std::uint8_t packet[PVA_MAX_PACKET_SIZE];
    end = ReadPackets(input, host, progress, packet,
                      [&](std::uint8_t* bytes, std::size_t length) { demultiplexer.Packet(bytes, length); });
  }
  if (end.reason == InputEnd::Reason::Stopped) {
    input.Close();
    output.Remove();
    result.outcome = RunOutcome::Stopped;
    return result;
  }
  demultiplexer.End();
  input.Close();
  output.Close();

  const streams::StartGate& gate = demultiplexer.Gate();
  result.outcome = end.reason == InputEnd::Reason::EndOfInput ? RunOutcome::Converted : RunOutcome::FormatError;
  result.wroteUnits = gate.Begun();
  result.firstShownPts = gate.FirstShownPts();
  result.firstAudioPts = gate.FirstAudioPts();
  return result;
}

} // namespace korvane
