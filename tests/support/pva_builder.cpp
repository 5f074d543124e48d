/*
 * Builds PVA and PES packets byte by byte, with the file and byte-string helpers the tests need
 * around them. Audio is wrapped twice: AudioPes or AudioPesWithoutPts puts a PES header before the
 * data, and PvaPacket then wraps the result or a slice of it. Video goes straight into PvaPacket,
 * with its stamp as the first four payload bytes. The packet counters are the only state kept
 * between calls.
 */
#include "support/pva_builder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace korvane::test {

// The counters live as long as the process and wrap from 255 to 0, so the same arguments give a
// different fourth byte on the next call. The length field is 16 bits, high byte first: 300 bytes
// of payload give 01 2C, and a payload must not exceed 65535.
Bytes PvaPacket(std::uint8_t streamId, std::uint8_t flags, const Bytes& payload) {
  // Each stream counts its own packets, as a recorder does.
  static std::uint8_t counters[256] = {};
  Bytes packet(8 + payload.size());
  const std::uint8_t header[8] = {0x41,
                                  0x56,
                                  streamId,
                                  counters[streamId]++,
                                  0x55,
                                  flags,
                                  static_cast<std::uint8_t>(payload.size() >> 8),
                                  static_cast<std::uint8_t>(payload.size())};
  std::copy(header, header + 8, packet.begin());
  std::copy(payload.begin(), payload.end(), packet.begin() + 8);
  return packet;
}

// The stamp counts towards the packet's length, so data may be at most 65531 bytes. Only the low
// two bits of preBytes reach the flags: 2 gives 0x12.
Bytes VideoPacketWithPts(std::uint32_t pts, unsigned preBytes, const Bytes& data) {
  Bytes payload(4 + data.size());
  payload[0] = static_cast<std::uint8_t>(pts >> 24);
  payload[1] = static_cast<std::uint8_t>(pts >> 16);
  payload[2] = static_cast<std::uint8_t>(pts >> 8);
  payload[3] = static_cast<std::uint8_t>(pts);
  std::copy(data.begin(), data.end(), payload.begin() + 4);
  return PvaPacket(1, static_cast<std::uint8_t>(0x10 | (preBytes & 3)), payload);
}

Bytes VideoPacket(const Bytes& data) { return PvaPacket(1, 0x00, data); }

namespace {

Bytes PesHeader(std::uint8_t streamId, std::size_t dataSize, bool withPts, std::int64_t pts) {
  const std::size_t headerDataLength = withPts ? 5 : 0;
  // Counts what follows the length field: two flag bytes, the header length byte, the stamp and
  // the data. A 576-byte frame with a PTS gives 3 + 5 + 576 = 584, or 02 48.
  const std::size_t pesPacketLength = 3 + headerDataLength + dataSize;
  Bytes pes = {0x00,
               0x00,
               0x01,
               streamId,
               static_cast<std::uint8_t>(pesPacketLength >> 8),
               static_cast<std::uint8_t>(pesPacketLength),
               0x81,
               static_cast<std::uint8_t>(withPts ? 0x80 : 0x00),
               static_cast<std::uint8_t>(headerDataLength)};
  if (withPts) {
    // Keeps 33 bits, so a negative pts wraps as the clock does: -1 becomes 2^33 - 1.
    const auto v = static_cast<std::uint64_t>(pts) & ((std::uint64_t{1} << 33) - 1);
    // 0x21 is the '0010' prefix of a lone PTS plus a marker bit; the third and fifth bytes end in
    // a marker too. TimeStampField in the stream checker undoes this packing.
    pes.push_back(static_cast<std::uint8_t>(0x21 | ((v >> 29) & 0x0E)));
    pes.push_back(static_cast<std::uint8_t>(v >> 22));
    pes.push_back(static_cast<std::uint8_t>(((v >> 14) & 0xFE) | 1));
    pes.push_back(static_cast<std::uint8_t>(v >> 7));
    pes.push_back(static_cast<std::uint8_t>(((v << 1) & 0xFE) | 1));
  }
  return pes;
}

} // namespace

Bytes AudioPes(std::int64_t pts, const Bytes& data, std::uint8_t streamId) {
  Bytes pes = PesHeader(streamId, data.size(), true, pts);
  pes.insert(pes.end(), data.begin(), data.end());
  return pes;
}

Bytes AudioPesWithoutPts(const Bytes& data, std::uint8_t streamId) {
  Bytes pes = PesHeader(streamId, data.size(), false, 0);
  pes.insert(pes.end(), data.begin(), data.end());
  return pes;
}

// Values wrap after 255, so content repeats every 256 bytes and a shift by a multiple of that does
// not show.
Bytes Pattern(std::size_t n, std::uint8_t start) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<std::uint8_t>(start + i);
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The range is not checked: from + count must not exceed the size.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened throws, so it is not mistaken for an empty one. The stream-buffer
// iterators take bytes raw, without skipping white space.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace korvane::test
