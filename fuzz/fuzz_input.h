#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "muxer/pva_muxer.h"
#include "platform/block_allocator.h"

namespace korvane::fuzz {

// Stops the process when a property of the converter's answer does not hold;
// libFuzzer and the regression replay both treat the abort as a finding.
void Require(bool holds, const char* what);

// One packet as a run hands it on, header and payload, and what the cutter
// makes of header bytes 3 and 4.
struct CutPacket {
  std::vector<std::uint8_t> bytes;
  bool endOfStream = false; // stands for a call with no packet
  unsigned repeats = 1;     // hand the same packet on this many times
};

// Cuts fuzz input into PVA packets the way the packet reader delivers them:
// the payloadLength of every packet is at most what a packet buffer holds and
// what actually arrived, the header rewritten to match. The sync bytes are
// not checked, so mutated headers still reach the converter.
//
// Header bytes 3 and 4 mean nothing to the converter, so the cutter uses them
// to reach states a short input cannot: byte 3 = kEndOfStreamMark makes the
// packet an end-of-stream call (the converter then starts a new stream), byte
// 3 = kRepeatMark hands the packet on 1 + byte 4 times (long video stretches,
// floods of audio).
class PacketCutter {
public:
  static constexpr std::uint8_t kEndOfStreamMark = 0xEE;
  static constexpr std::uint8_t kRepeatMark = 0x52;

  PacketCutter(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  // False when fewer than the 8 header bytes remain.
  bool Next(CutPacket& packet);

private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

// Hands every packet of the input to handle, in order.
void ForEachPacket(const std::uint8_t* data, std::size_t size, const std::function<void(const CutPacket&)>& handle);

// A copy of the packet in a block of its exact size, for one call: the
// converter may rewrite a packet in place, and a sanitizer sees any access
// outside the packet.
std::unique_ptr<std::uint8_t[]> ExactCopy(const std::vector<std::uint8_t>& bytes);

// Hands the converter's blocks out again instead of returning them to the
// system: a fresh converter per input then costs no page faults. A block
// waiting here is poisoned, so a pointer kept from an earlier converter still
// shows as a use after free.
class ReusingAllocator final : public BlockAllocator {
public:
  unsigned char* Allocate(std::size_t size) override;
  void Release(unsigned char* block) override;
  static ReusingAllocator& Instance();

private:
  struct Block {
    unsigned char* memory;
    std::size_t size;
    bool out;
  };
  std::vector<Block> m_blocks;
};

// A converter as a run makes it, with its blocks reused.
struct FuzzedConverter {
  PvaMuxer muxer{ReusingAllocator::Instance()};
};

// Reads every byte of an answer, so a sanitizer reports an answer that points
// outside memory the converter owns. Returns a value the compiler cannot drop.
std::uint32_t TouchAll(const std::uint8_t* bytes, std::size_t count);

} // namespace korvane::fuzz
