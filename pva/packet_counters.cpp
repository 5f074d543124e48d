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
    } else if (distance == 0 && std::equal(packet, packet + length, stream.last, stream.last + stream.length)) {
      return {CounterStep::Kind::Repeat, 0}; // the packet before stays the one to compare with
    } else {
      step.kind = CounterStep::Kind::Jump;
      step.lost = distance == 0 ? 255u : distance - 1u;
    }
  }
  stream.seen = true;
  stream.counter = counter;
  stream.last = packet;
  stream.length = length;
  stream.inKept = false;
  return step;
}

void PacketCounters::BeforeOverwrite() {
  for (Stream& stream : m_streams) {
    if (!stream.seen || stream.inKept)
      continue;
    stream.kept.assign(stream.last, stream.last + stream.length);
    stream.last = stream.kept.data();
    stream.inKept = true;
  }
}

} // namespace korvane
