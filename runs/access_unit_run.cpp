#include "runs/access_unit_run.h"

#include "platform/file.h"
#include "pva/pva_packet.h"
#include "runs/packet_loop.h"
#include "runs/run_files.h"
#include "streams/stream_demultiplexer.h"

namespace korvane {

RunResult RunAccessUnits(RunHost& host, const RunFile& inputFile, UnitOutput& output) {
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

  streams::StreamDemultiplexer demultiplexer(output.Sink());
  std::uint8_t packet[PVA_MAX_PACKET_SIZE];
  result.end = ReadPackets(input, host, progress, packet, [&](std::uint8_t* bytes, std::size_t length) {
    ++result.packets;
    demultiplexer.Packet(bytes, length);
  });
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
