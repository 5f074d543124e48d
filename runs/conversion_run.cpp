#include "runs/conversion_run.h"

#include "codec/program_stream.h"
#include "muxer/pva_muxer.h"
#include "platform/file.h"
#include "pva/pva_packet.h"
#include "runs/packet_loop.h"
#include "runs/run_files.h"

namespace korvane {
namespace {

// The converter's answer for one packet.
std::int32_t ConvertPacket(RunKind kind, PvaMuxer& muxer, std::uint8_t* packet, std::int32_t length,
                           std::uint8_t*& out) {
  if (kind == RunKind::ElementaryStream)
    return muxer.ExtractVideo(packet, length, out);
  return muxer.ProcessPacket(packet, length, out);
}

// The bytes that close the output. The program stream's converter closes it
// itself: what it still holds, then the end code. The elementary stream is
// closed by the run, from its packet buffer.
std::int32_t Finish(RunKind kind, PvaMuxer& muxer, std::uint8_t* packetBuffer, std::uint8_t*& out) {
  if (kind == RunKind::ElementaryStream) {
    out = packetBuffer;
    return static_cast<std::int32_t>(codec::WriteStartCode(packetBuffer, codec::kProgramEndCode));
  }
  return muxer.ProcessPacket(nullptr, 0, out);
}

} // namespace

std::string ProgramStreamOutputPath(const std::string& inputPath) { return inputPath + ".mpg"; }
std::string ElementaryStreamOutputPath(const std::string& inputPath) { return inputPath + ".m2v"; }

RunResult RunConversion(RunHost& host, const RunRequest& request) {
  RunResult result;
  File input;
  File output(host.FileIoThreads());
  PvaMuxer muxer(*request.options.allocator);
  result.converterUnavailable = !muxer.IsReady();

  if (std::optional<FailedFile> failed = OpenRunInput(input, request.input)) {
    result.outcome = RunOutcome::InputNotOpened;
    result.failedFile = std::move(failed);
    return result;
  }
  const std::uint64_t fileLength = input.Length();
  if (std::optional<FailedFile> failed = CreateRunOutput(output, request.output)) {
    input.Close();
    result.outcome = RunOutcome::OutputNotCreated;
    result.failedFile = std::move(failed);
    return result;
  }

  ProgressReporter progress(host, fileLength);
  progress.Start();

  std::uint8_t packet[PVA_MAX_PACKET_SIZE];
  result.end = ReadPackets(input, ReadPolicy::Stop, host, progress, packet, [&](const ReadPacket& read) {
    ++result.packets;
    std::uint8_t* answer = nullptr;
    const std::int32_t count =
        ConvertPacket(request.kind, muxer, read.bytes, static_cast<std::int32_t>(read.length), answer);
    if (count > 0)
      output.Write(answer, static_cast<std::size_t>(count));
  });

  if (result.end.reason == InputEnd::Reason::Stopped) {
    input.Close();
    output.Remove();
    result.outcome = RunOutcome::Stopped;
    return result;
  }

  std::uint8_t* answer = nullptr;
  const std::int32_t count = Finish(request.kind, muxer, packet, answer);
  if (count > 0)
    output.Write(answer, static_cast<std::size_t>(count));
  input.Close();
  output.Close();

  if (result.end.reason != InputEnd::Reason::EndOfInput) {
    result.outcome = RunOutcome::FormatError;
    result.formatErrorAt = result.end.offset;
  } else {
    result.outcome = muxer.IsReady() ? RunOutcome::Converted : RunOutcome::ConverterUnavailable;
  }
  return result;
}

} // namespace korvane
