#include "runs/packet_loop.h"

#include <cstdint>

#include "platform/file.h"
#include "pva/pva_packet.h"

namespace korvane {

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

} // namespace korvane
