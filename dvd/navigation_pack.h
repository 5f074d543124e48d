#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "program_stream/pack_sink.h"

namespace korvane::dvd {

// Where the two packets of a DVD navigation pack lie in its sector: the
// presentation control information (PCI) behind the pack header and the
// system header, the data search information (DSI) in the sector's second
// half.
inline constexpr std::size_t kPciPacketAt = 38;
inline constexpr std::size_t kDsiPacketAt = 1024;
inline constexpr std::uint8_t kPciSubstream = 0x00;
inline constexpr std::uint8_t kDsiSubstream = 0x01;

// Writes the navigation pack that begins a VOBU: the pack header at scr, the
// DVD system header (mux rate 10.08 Mbit/s; buffers of 232 KiB for video,
// 4 KiB for MPEG audio, 58 KiB for private stream 1, 2 KiB for private stream
// 2) and the PCI and DSI as private_stream_2 packets of 980 and 1018 bytes.
// Their contents stay zero: the authoring tool fills them in, as it alone
// knows the sectors of the disc.
void WriteNavigationPack(std::span<std::uint8_t, program_stream::kPackSize> pack, std::int64_t scr, bool hasAudio);

} // namespace korvane::dvd
