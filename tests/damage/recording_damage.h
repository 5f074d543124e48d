#pragma once

#include <random>
#include <vector>

#include "support/pva_builder.h"

namespace korvane::test {

// A recording as its packets, header and payload each.
using Packets = std::vector<Bytes>;

// Splits a PVA recording at its packet boundaries; a fragment at the end is
// kept as a packet of its own.
Packets SplitPackets(const Bytes& recording);
Bytes JoinPackets(const Packets& packets);

// Ways a recording is damaged on its way from the receiver to the disk. Each
// draws every choice from rng, so a seed names one damaged recording.
void FlipPayloadBits(Packets& packets, std::mt19937& rng);
void DropPackets(Packets& packets, std::mt19937& rng);
void DuplicatePackets(Packets& packets, std::mt19937& rng);
// Packets with a valid header (video or audio, any flags) and random payload.
void InsertGarbagePackets(Packets& packets, std::mt19937& rng);
void FlipHeaderBits(Packets& packets, std::mt19937& rng);
void InsertGarbageBytes(Bytes& recording, std::mt19937& rng);
void CutShort(Bytes& recording, std::mt19937& rng);

} // namespace korvane::test
