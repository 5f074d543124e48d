#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/pva_builder.h"

namespace korvane::test {

// One PES packet as found in the output.
struct PesPacket {
  std::uint8_t streamId = 0;
  std::int64_t pts = -1; // -1: none
  std::int64_t dts = -1;
  Bytes whole;   // start code to last byte
  Bytes payload; // behind the header
};

struct Pack {
  std::int64_t scr = 0;
  std::uint32_t muxRate = 0; // units of 50 bytes per second
  bool hasSystemHeader = false;
  std::vector<PesPacket> pes;
  std::size_t size = 0; // header to last PES byte
};

// A walk through a program stream: packs of a pack header, optionally the
// system header, then PES packets whose PES_packet_length must hold; the end
// code last. error tells the first fault found, empty when none.
struct ProgramStream {
  std::vector<Pack> packs;
  bool endCode = false;
  std::string error;

  std::vector<PesPacket> Pes(std::uint8_t streamId) const;
  Bytes Payloads(std::uint8_t streamId) const; // concatenated, in order
};

ProgramStream WalkProgramStream(const Bytes& stream);

// A run of back-to-back PES packets (no pack headers); error on the first fault.
std::vector<PesPacket> WalkPesPackets(const Bytes& bytes, std::string& error);

// The 18 bytes every stream's first pack carries behind its header.
const Bytes& ExpectedSystemHeader();

} // namespace korvane::test
