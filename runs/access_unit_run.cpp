#include "runs/access_unit_run.h"

#include "platform/file.h"
#include "pva/pva_packet.h"
#include "runs/packet_loop.h"
#include "streams/stream_demultiplexer.h"

namespace korvane {

UnitRunResult RunAccessUnits(RunHost& host, const std::string& inputPath, UnitOutput& output) {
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

  streams::StreamDemultiplexer demultiplexer(output.Sink());
  std::uint8_t packet[PVA_MAX_PACKET_SIZE];
  const InputEnd end = ReadPackets(input, host, progress, packet, [&](std::uint8_t* bytes, std::size_t length) {
    demultiplexer.Packet(bytes, length);
  });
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
