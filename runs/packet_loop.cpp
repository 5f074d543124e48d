#include "runs/packet_loop.h"

#include <cstdint>

#include "platform/file.h"
#include "pva/packet_reader.h"

namespace korvane {

InputEnd ReadPackets(File& input, ReadPolicy policy, RunHost& host, ProgressReporter& progress, std::uint8_t* packet,
                     const std::function<void(const ReadPacket&)>& consume, HandedPacketHolder* holder) {
  PacketReader reader(input, policy, holder);
  std::uint64_t shown = 0; // of the input, on the progress bar
  for (;;) {
    if (host.StopRequested()) {
      reader.Stop();
      break;
    }
    const std::optional<ReadPacket> next = reader.Next(packet);
    if (!next)
      break;
    progress.Advance(reader.End().offset - shown); // with the damage stepped over in front
    shown = reader.End().offset;
    host.PacketRead(next->bytes, next->length, next->offset);
    consume(*next);
  }
  host.InputEnded(reader.End());
  return reader.End();
}

} // namespace korvane
