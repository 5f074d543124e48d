/*
 * Splits converter output into packs and PES packets and stops at the first fault, so a test can
 * compare time stamps and payloads. WalkProgramStream drives ReadPack, which drives ReadPes; they
 * share one offset that moves by the size UnitAt measured. WalkPesPackets runs the same packet
 * reader over bytes without packs. A fault comes back as text holding the offset or pack number,
 * next to whatever was read before it.
 */
#include "support/program_stream_checker.h"

#include "support/program_stream_units.h"

namespace korvane::test {
namespace {

// Answers None at the end of bytes, so the walking loops stop there without indexing past the last
// element.
Unit UnitIn(const Bytes& bytes, std::size_t at) {
  return at < bytes.size() ? UnitAt(&bytes[at], bytes.size() - at) : Unit{};
}

// Joins the 3, 15 and 15 value bits of a 33-bit stamp and drops the marker bit behind each group.
// The bytes 21 00 01 46 51 give 0x46 << 7 = 8960 plus 0x51 >> 1 = 40, so 9000.
std::int64_t TimeStampField(const std::uint8_t* f) {
  return (std::int64_t{f[0] & 0x0E} << 29) | (std::int64_t{f[1]} << 22) | (std::int64_t{f[2] & 0xFE} << 14) |
         (std::int64_t{f[3]} << 7) | (f[4] >> 1);
}

// The PES packet of total bytes at at.
bool ReadPes(const Bytes& bytes, std::size_t at, std::size_t total, PesPacket& pes, std::string& error) {
  pes.streamId = bytes[at + 3];
  pes.whole = Slice(bytes, at, total);
  std::size_t headerSize = 6;
  if (pes.streamId != 0xBE && pes.streamId != 0xBF) { // padding_stream and private_stream_2 have no more header
    // Below 9 bytes there is no header length byte to read; total + 1 then forces the error just
    // below.
    headerSize = total >= 9 ? 9 + std::size_t{bytes[at + 8]} : total + 1;
    if (headerSize > total) {
      error = "PES header at " + std::to_string(at) + " longer than its packet";
      return false;
    }
    const std::uint8_t flags = bytes[at + 7];
    // A stamp is read only if the header has room for its five bytes: 9 + 5 = 14 for the PTS, 19
    // with a DTS behind it. Otherwise the field stays -1.
    if ((flags & 0x80) && headerSize >= 14)
      pes.pts = TimeStampField(&bytes[at + 9]);
    if ((flags & 0xC0) == 0xC0 && headerSize >= 19)
      pes.dts = TimeStampField(&bytes[at + 14]);
  }
  pes.payload = Slice(bytes, at + headerSize, total - headerSize);
  return true;
}

// The pack whose header begins at at; advances at past its last PES packet.
bool ReadPack(const Bytes& stream, std::size_t& at, Pack& pack, std::string& error) {
  const std::size_t start = at;
  const std::uint8_t* h = &stream[at];
  // Marker bits split the 33-bit base into 3, 15 and 15 bits, hence the masks around bit 2 of
  // bytes 4 and 6. The 27 MHz extension is left out, so scr counts 90 kHz ticks.
  pack.scr = (std::int64_t{h[4] & 0x38} << 27) | (std::int64_t{h[4] & 0x03} << 28) | (std::int64_t{h[5]} << 20) |
             (std::int64_t{h[6] & 0xF8} << 12) | (std::int64_t{h[6] & 0x03} << 13) | (std::int64_t{h[7]} << 5) |
             (h[8] >> 3);
  // 22 bits over three bytes: 00 9C 43 gives 156 * 64 + 16 = 10000.
  pack.muxRate = (std::uint32_t{h[10]} << 14) | (std::uint32_t{h[11]} << 6) | (h[12] >> 2);
  at += UnitIn(stream, at).size;
  if (const Unit unit = UnitIn(stream, at); unit.kind == UnitKind::SystemHeader) {
    if (Slice(stream, at, unit.size) != ExpectedSystemHeader()) {
      error = "unexpected system header at " + std::to_string(at);
      return false;
    }
    pack.hasSystemHeader = true;
    at += unit.size;
  }
  // Any other unit ends the pack without an error, even a PES packet cut short; WalkProgramStream
  // then finds neither a pack nor the end code at that offset and reports it.
  for (Unit unit = UnitIn(stream, at); unit.kind == UnitKind::PesPacket; unit = UnitIn(stream, at)) {
    PesPacket pes;
    if (!ReadPes(stream, at, unit.size, pes, error))
      return false;
    pack.pes.push_back(std::move(pes));
    at += unit.size;
  }
  pack.size = at - start;
  return true;
}

} // namespace

const Bytes& ExpectedSystemHeader() {
  static const Bytes header = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x0C, 0x80, 0xC3, 0x51,
                               0x04, 0xE1, 0x7F, 0xC0, 0xC0, 0x40, 0xE0, 0xE1, 0x5E};
  return header;
}

// Writes error only on a fault, so the caller passes it in empty. The packets before the fault are
// still returned.
std::vector<PesPacket> WalkPesPackets(const Bytes& bytes, std::string& error) {
  std::vector<PesPacket> packets;
  for (std::size_t at = 0; at < bytes.size();) {
    const Unit unit = UnitIn(bytes, at);
    PesPacket pes;
    if (unit.kind != UnitKind::PesPacket) {
      error = "no whole PES packet at " + std::to_string(at);
      break;
    }
    if (!ReadPes(bytes, at, unit.size, pes, error))
      break;
    packets.push_back(std::move(pes));
    at += unit.size;
  }
  return packets;
}

ProgramStream WalkProgramStream(const Bytes& stream) {
  ProgramStream result;
  std::size_t at = 0;
  while (UnitIn(stream, at).kind == UnitKind::PackHeader) {
    Pack pack;
    if (!ReadPack(stream, at, pack, result.error))
      return result;
    // The pack is not yet stored, so packs is empty just for the first one: a header missing there
    // fails, as does one in a later pack.
    if (pack.hasSystemHeader != result.packs.empty()) {
      result.error = "system header in pack " + std::to_string(result.packs.size()) + " (only the first has one)";
      return result;
    }
    result.packs.push_back(std::move(pack));
  }
  // An empty stream, or bytes behind the end code, end in the error branch.
  if (UnitIn(stream, at).kind == UnitKind::EndCode && at + 4 == stream.size())
    result.endCode = true;
  else
    result.error = "no whole pack nor a lone end code after the packs, at " + std::to_string(at);
  return result;
}

std::vector<PesPacket> ProgramStream::Pes(std::uint8_t streamId) const {
  std::vector<PesPacket> found;
  for (const Pack& pack : packs)
    for (const PesPacket& pes : pack.pes)
      if (pes.streamId == streamId)
        found.push_back(pes);
  return found;
}

Bytes ProgramStream::Payloads(std::uint8_t streamId) const {
  Bytes all;
  for (const PesPacket& pes : Pes(streamId))
    all.insert(all.end(), pes.payload.begin(), pes.payload.end());
  return all;
}

} // namespace korvane::test
