#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane::codec {

// Where the next start code prefix 00 00 01 of an ISO/IEC 13818-2 video stream
// ends: the position of its 01 byte, at or after from (from >= 2, so the two
// zeros in front of it lie inside bytes), or size when none ends before size.
// As many positions are tested at a time as the processor's widest vector
// instructions hold (64, 32 or 16; start_code_search_paths.h); elsewhere
// blocks without two zero bytes in a row, rare in coded pictures outside
// start codes, are passed over at once.
std::size_t FindPrefixEnd(const std::uint8_t* bytes, std::size_t size, std::size_t from);

// The same, passing over the prefixes of slice_start_codes (01 to AF): the
// next prefix whose start code is a header's (00 or above AF), or one whose
// start code byte lies at or past size, not yet known. Most start codes in a
// coded picture are its slices'; a reader that only cuts pictures apart
// needs none but the first of them.
std::size_t FindHeaderPrefixEnd(const std::uint8_t* bytes, std::size_t size, std::size_t from);

} // namespace korvane::codec
