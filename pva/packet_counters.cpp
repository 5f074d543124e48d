#include "pva/packet_counters.h"

#include "pva/pva_packet.h"

#include <bit>
#include <cstring>

namespace korvane {
namespace {

constexpr std::size_t kCounterByte = 3;

std::size_t StreamIndex(std::uint8_t streamId) { return streamId == PVA_STREAM_AUDIO ? 1 : 0; }

} // namespace

std::uint64_t PacketCounters::Digest(const std::uint8_t* bytes, std::size_t length) {
  // Every byte of every packet goes through here, so the mix takes eight
  // bytes at a time in four lanes that do not wait for each other (a byte at
  // a time, one multiplication after the other, cost more than the rest of a
  // container conversion). Each step is a bijection of its lane for a given
  // word, so packets that differ in one word always differ here; a repeat is
  // the same bytes, so any mix that tells other packets apart with near
  // certainty will do.
  constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
  constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
  const auto word = [bytes](std::size_t at) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
  };
  const auto round = [](std::uint64_t lane, std::uint64_t input) {
    return std::rotl(lane + input * kPrime2, 31) * kPrime1;
  };
  std::array<std::uint64_t, 4> lanes = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
  std::size_t at = 0;
  for (; at + 32 <= length; at += 32)
    for (std::size_t lane = 0; lane < lanes.size(); ++lane)
      lanes[lane] = round(lanes[lane], word(at + 8 * lane));
  std::uint64_t digest = length;
  for (std::size_t lane = 0; lane < lanes.size(); ++lane)
    digest = round(digest, std::rotl(lanes[lane], static_cast<int>(7 * lane)));
  for (; at + 8 <= length; at += 8)
    digest = round(digest, word(at));
  for (; at < length; ++at)
    digest = round(digest, bytes[at]);
  // Spread the last inputs over all bits.
  digest ^= digest >> 33;
  digest *= kPrime2;
  digest ^= digest >> 29;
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
