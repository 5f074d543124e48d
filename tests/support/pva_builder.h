#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace korvane::test {

using Bytes = std::vector<std::uint8_t>;

// One PVA packet: header 41 56 streamId counter 55 flags length, then payload.
Bytes PvaPacket(std::uint8_t streamId, std::uint8_t flags, const Bytes& payload);

// A video packet with a time stamp: flags 0x10 | preBytes, the 32-bit stamp,
// then data (whose first preBytes bytes are the pre-bytes).
Bytes VideoPacketWithPts(std::uint32_t pts, unsigned preBytes, const Bytes& data);
Bytes VideoPacket(const Bytes& data);

// An MPEG audio PES packet (stream_id 0xC0 unless given) with the PTS in its
// header, PES_packet_length covering the header remainder and data.
Bytes AudioPes(std::int64_t pts, const Bytes& data, std::uint8_t streamId = 0xC0);
// The same without a PTS.
Bytes AudioPesWithoutPts(const Bytes& data, std::uint8_t streamId = 0xC0);

// n bytes counting up from start, so misplaced bytes show in a diff.
Bytes Pattern(std::size_t n, std::uint8_t start = 0);

Bytes Concat(std::initializer_list<Bytes> parts);
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count);

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

} // namespace korvane::test
