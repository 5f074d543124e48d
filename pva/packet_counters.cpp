#include "pva/packet_counters.h"

#include "pva/pva_packet.h"

namespace korvane {
namespace {

constexpr std::size_t kCounterByte = 3;

std::size_t StreamIndex(std::uint8_t streamId) { return streamId == PVA_STREAM_AUDIO ? 1 : 0; }

} // namespace

std::uint64_t PacketCounters::Digest(const std::uint8_t* bytes, std::size_t length) {
  // FNV-1a: cheap, and a repeat is the same bytes, so any mix that tells
  // different packets apart with near certainty will do.
  std::uint64_t digest = 0xCBF29CE484222325ULL;
  for (std::size_t i = 0; i < length; ++i) {
    digest ^= bytes[i];
    digest *= 0x100000001B3ULL;
  }
  return digest;
}

CounterStep PacketCounters::Take(const std::uint8_t* packet, std::size_t length) {
  Stream& stream = m_streams[StreamIndex(packet[2])];
  const std::uint8_t counter = packet[kCounterByte];
  const std::uint64_t digest = Digest(packet, length);
  CounterStep step;
  if (stream.seen) {
    const auto distance = static_cast<std::uint8_t>(counter - stream.counter);
    if (distance == 1) {
      step.kind = CounterStep::Kind::InStep;
    } else if (distance == 0 && length == stream.length && digest == stream.digest) {
      return {CounterStep::Kind::Repeat, 0};
    } else {
      step.kind = CounterStep::Kind::Jump;
      step.lost = distance == 0 ? 255u : distance - 1u;
    }
  }
  stream = {true, counter, length, digest};
  return step;
}

} // namespace korvane
