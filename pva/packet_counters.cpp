#include "pva/packet_counters.h"

#include "pva/pva_packet.h"

#include <algorithm>

namespace korvane {
namespace {

constexpr std::size_t kCounterByte = 3;

std::size_t StreamIndex(std::uint8_t streamId) { return streamId == PVA_STREAM_AUDIO ? 1 : 0; }

} // namespace

CounterStep PacketCounters::Take(const std::uint8_t* packet, std::size_t length) {
  Stream& stream = m_streams[StreamIndex(packet[2])];
  const std::uint8_t counter = packet[kCounterByte];
  CounterStep step;
  if (stream.seen) {
    const auto distance = static_cast<std::uint8_t>(counter - stream.counter);
    if (distance == 1) {
      step.kind = CounterStep::Kind::InStep;
    } else if (distance == 0 && std::equal(packet, packet + length, stream.last.begin(), stream.last.end())) {
      return {CounterStep::Kind::Repeat, 0};
    } else {
      step.kind = CounterStep::Kind::Jump;
      step.lost = distance == 0 ? 255u : distance - 1u;
    }
  }
  stream.seen = true;
  stream.counter = counter;
  stream.last.assign(packet, packet + length);
  return step;
}

} // namespace korvane
