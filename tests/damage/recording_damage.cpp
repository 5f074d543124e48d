/*
 * Cuts a recording into packets, damages either the packets or the joined bytes, and joins packets
 * back into one buffer. The packet functions work between the split and the join, the byte
 * functions after it. Each damage function changes its argument in place and takes its choices
 * from the caller's engine, so adding or reordering a draw changes everything drawn after it for
 * the same seed.
 */
#include "recording_damage.h"

#include <algorithm>

namespace korvane::test {
namespace {

constexpr std::size_t kHeaderSize = 8;

// std::mt19937's sequence is fixed by the standard; the distributions are not,
// so choices are drawn from the engine directly.
std::size_t Below(std::mt19937& rng, std::size_t bound) { return bound == 0 ? 0 : rng() % bound; }
// Both ends can be drawn: Between(rng, 1, 40) is 1 + rng() % 40. high must not be below low, or
// the unsigned difference wraps.
std::size_t Between(std::mt19937& rng, std::size_t low, std::size_t high) { return low + Below(rng, high - low + 1); }

void FlipBit(Bytes& bytes, std::size_t at, std::mt19937& rng) {
  bytes[at] = static_cast<std::uint8_t>(bytes[at] ^ (1u << Below(rng, 8)));
}

Bytes RandomBytes(std::size_t count, std::mt19937& rng) {
  Bytes bytes(count);
  for (auto& byte : bytes)
    byte = static_cast<std::uint8_t>(rng());
  return bytes;
}

} // namespace

Packets SplitPackets(const Bytes& recording) {
  Packets packets;
  for (std::size_t at = 0; at < recording.size();) {
    // Whatever is left is the packet unless a whole header says otherwise. Bytes 6 and 7 hold the
    // payload length, high byte first: 0x17 0x70 is 6000, so the packet takes 6008 bytes. A length
    // of 0 still advances by the header, so the loop ends.
    std::size_t size = recording.size() - at;
    if (size >= kHeaderSize)
      size = std::min(size, kHeaderSize + ((std::size_t{recording[at + 6]} << 8) | recording[at + 7]));
    packets.push_back(Slice(recording, at, size));
    at += size;
  }
  return packets;
}

Bytes JoinPackets(const Packets& packets) {
  Bytes recording;
  for (const Bytes& packet : packets)
    recording.insert(recording.end(), packet.begin(), packet.end());
  return recording;
}

void FlipPayloadBits(Packets& packets, std::mt19937& rng) {
  for (std::size_t flips = Between(rng, 1, 40); flips > 0; --flips) {
    Bytes& packet = packets[Below(rng, packets.size())];
    // A packet without payload uses up its flip unchanged, which keeps headers intact.
    if (packet.size() > kHeaderSize)
      FlipBit(packet, Between(rng, kHeaderSize, packet.size() - 1), rng);
  }
}

void DropPackets(Packets& packets, std::mt19937& rng) {
  for (std::size_t drops = Between(rng, 1, 12); drops > 0 && !packets.empty(); --drops)
    packets.erase(packets.begin() + static_cast<std::ptrdiff_t>(Below(rng, packets.size())));
}

void DuplicatePackets(Packets& packets, std::mt19937& rng) {
  for (std::size_t copies = Between(rng, 1, 12); copies > 0; --copies) {
    const std::size_t at = Below(rng, packets.size());
    packets.insert(packets.begin() + static_cast<std::ptrdiff_t>(at), packets[at]);
  }
}

void InsertGarbagePackets(Packets& packets, std::mt19937& rng) {
  for (std::size_t inserts = Between(rng, 1, 6); inserts > 0; --inserts) {
    const auto streamId = static_cast<std::uint8_t>(Between(rng, 1, 2));
    const auto flags = static_cast<std::uint8_t>(rng());
    const Bytes packet = PvaPacket(streamId, flags, RandomBytes(Below(rng, 6137), rng));
    // The + 1 lets the packet land after the last one too.
    packets.insert(packets.begin() + static_cast<std::ptrdiff_t>(Below(rng, packets.size() + 1)), packet);
  }
}

void FlipHeaderBits(Packets& packets, std::mt19937& rng) {
  for (std::size_t flips = Between(rng, 1, 4); flips > 0; --flips) {
    Bytes& packet = packets[Below(rng, packets.size())];
    // A fragment at the end can be shorter than a header.
    FlipBit(packet, Below(rng, std::min(packet.size(), kHeaderSize)), rng);
  }
}

void InsertGarbageBytes(Bytes& recording, std::mt19937& rng) {
  for (std::size_t inserts = Between(rng, 1, 3); inserts > 0; --inserts) {
    const Bytes garbage = RandomBytes(Between(rng, 1, 64), rng);
    recording.insert(recording.begin() + static_cast<std::ptrdiff_t>(Below(rng, recording.size() + 1)), garbage.begin(),
                     garbage.end());
  }
}

// A non-empty recording loses at least one byte and may lose all of them.
void CutShort(Bytes& recording, std::mt19937& rng) { recording.resize(Below(rng, recording.size())); }

} // namespace korvane::test
