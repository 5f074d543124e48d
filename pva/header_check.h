#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "pva/pva_packet.h"

namespace korvane {

// Flag bits that no recorder sets: bits 2, 3, 5, 6 and 7 of byte 5. Bit 4 is
// the time stamp flag, bits 0-1 the pre-byte count.
inline constexpr std::uint8_t PVA_RESERVED_FLAGS = 0xEC;

// Why a packet header cannot be trusted.
enum class HeaderFault {
  None,
  NoSync,        // bytes 0-1 are not 0x41 0x56
  StreamId,      // neither 1 (video) nor 2 (audio)
  ReservedFlags, // a reserved flag bit is set
  Length,        // payloadLength over PVA_MAX_PAYLOAD_SIZE
};

// Checks the PVA_HEADER_SIZE bytes at header.
HeaderFault CheckPacketHeader(const std::uint8_t* header);

// Where a reader that lost step with the packets takes it up again: the first
// place in bytes, from `from` on (1 when the place at 0 failed), where a valid header
// begins that is followed by another valid header, or that ends exactly where
// the input ends. The bytes in front of it are damage, stepped over.
struct ResyncPoint {
  // At offset a packet begins to trust. Not found: no such place lies wholly
  // in bytes; the bytes in front of offset hold none either way, so they may
  // be given up before more is read and the search goes on from there.
  bool found = false;
  std::size_t offset = 0;
};

// inputEnds: bytes reach the end of the input, so a header whose packet ends
// exactly there is followed by nothing and is trusted; without more input the
// whole of bytes is damage.
ResyncPoint FindResyncPoint(std::span<const std::uint8_t> bytes, bool inputEnds, std::size_t from = 1);

} // namespace korvane
