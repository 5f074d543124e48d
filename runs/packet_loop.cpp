#include "runs/packet_loop.h"

#include <cstdint>

#include "platform/file.h"
#include "pva/packet_reader.h"

namespace korvane {

InputEnd ReadPackets(File& input, RunHost& host, ProgressReporter& progress, std::uint8_t* packet,
                     const std::function<void(std::uint8_t*, std::size_t)>& consume) {
  PacketReader reader(input);
  for (;;) {
    if (host.StopRequested()) {
      reader.Stop();
      break;
    }
    const std::optional<ReadPacket> next = reader.Next(packet);
    if (!next)
      break;
    host.PacketRead(next->bytes, next->length, next->offset);
    progress.Advance(next->length);
    consume(next->bytes, next->length);
  }
  host.InputEnded(reader.End());
  return reader.End();
}

} // namespace korvane
