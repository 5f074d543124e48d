#include "runs/packet_loop.h"

#include <cstdint>

#include "muxer/pva_muxer.h"
#include "platform/file.h"
#include "pva/pva_packet.h"

namespace korvane {

int ProgressReporter::Position(std::uint64_t consumed, std::uint64_t fileLength) {
  // The file may grow while it is read (a recording still being written):
  // the bar stops at its end instead of running past it.
  if (fileLength == 0 || consumed >= fileLength)
    return 100;
  return static_cast<int>(static_cast<double>(consumed) / static_cast<double>(fileLength) * 100.0);
}

void ProgressReporter::Start() {
  m_shown = 0;
  m_host.SetProgress(0);
}

void ProgressReporter::Advance(std::uint64_t bytes) {
  m_consumed += bytes;
  const int position = Position(m_consumed, m_fileLength);
  if (position != m_shown) {
    m_shown = position;
    m_host.SetProgress(position);
  }
}

RunOutcome ConversionRun::Execute() {
  File input;
  File output(m_host.FileIoThreads());
  CPvaMuxer muxer(m_host, m_allocator);

  if (!input.OpenRead(m_inputPath)) {
    ReportInputNotOpened();
    return RunOutcome::InputNotOpened;
  }
  const std::uint64_t fileLength = input.Length();
  if (!output.CreateWrite(m_outputPath)) {
    ReportOutputNotCreated();
    input.Close();
    return RunOutcome::OutputNotCreated;
  }

  ProgressReporter progress(m_host, fileLength);
  progress.Start();

  std::uint8_t packet[PVA_MAX_PACKET_SIZE];
  const InputEnd end = ReadPackets(input, m_host, progress, packet, [&](std::uint8_t* bytes, std::size_t length) {
    std::uint8_t* answer = nullptr;
    const std::int32_t count = ConvertPacket(muxer, bytes, static_cast<std::int32_t>(length), answer);
    if (count > 0)
      output.Write(answer, static_cast<std::size_t>(count));
  });

  if (end.reason == InputEnd::Reason::Stopped) {
    input.Close();
    output.Remove();
    return RunOutcome::Stopped;
  }
  const bool formatError = end.reason != InputEnd::Reason::EndOfInput;
  if (formatError)
    m_host.ShowMessage(FormatErrorText());

  std::uint8_t* answer = nullptr;
  const std::int32_t count = Finish(muxer, packet, answer);
  if (count > 0)
    output.Write(answer, static_cast<std::size_t>(count));

  input.Close();
  output.Close();
  m_host.ShowMessage("Ready!");

  if (formatError)
    return RunOutcome::FormatError;
  return muxer.IsReady() ? RunOutcome::Converted : RunOutcome::ConverterUnavailable;
}

InputEnd ReadPackets(File& input, RunHost& host, ProgressReporter& progress, std::uint8_t* packet,
                     const std::function<void(std::uint8_t*, std::size_t)>& consume) {
  PvaPacketReader reader(input);
  InputEnd end;
  for (;;) {
    if (host.StopRequested()) {
      end.reason = InputEnd::Reason::Stopped;
      break;
    }
    const PvaPacketReader::Result next = reader.Next(packet);
    if (next.status == PvaPacketReader::Status::EndOfInput) {
      if (next.cutShort) {
        end.cutShortBytes = next.bytesRead;
        end.offset += next.bytesRead;
      }
      break;
    }
    if (next.status != PvaPacketReader::Status::Packet) {
      end.reason =
          next.status == PvaPacketReader::Status::BadSync ? InputEnd::Reason::BadSync : InputEnd::Reason::Oversized;
      break;
    }
    host.PacketRead(next.packet, next.totalLength, end.offset);
    end.offset += next.bytesRead;
    if (next.cutShort) {
      end.cutShortBytes = next.bytesRead;
      end.tailHandedOn = true;
    }
    progress.Advance(next.bytesRead);
    consume(next.packet, next.totalLength);
  }
  host.InputEnded(end);
  return end;
}

std::string FormatWithPath(std::string_view pattern, std::string_view path) {
  std::string text(pattern);
  if (const auto at = text.find("%s"); at != std::string::npos)
    text.replace(at, 2, path);
  return text;
}

} // namespace korvane
