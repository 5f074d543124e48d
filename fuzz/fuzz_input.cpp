#include "fuzz/fuzz_input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pva/pva_packet.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_ASAN 1
#endif
#ifdef KORVANE_ASAN
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace korvane::fuzz {

void Require(bool holds, const char* what) {
  if (holds)
    return;
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

bool PacketCutter::Next(CutPacket& packet) {
  if (m_size - m_at < PVA_HEADER_SIZE)
    return false;
  const std::uint8_t* header = m_data + m_at;
  m_at += PVA_HEADER_SIZE;

  std::size_t payloadLength = PvaPacketHeader::Parse(header).payloadLength;
  payloadLength %= PVA_MAX_PAYLOAD_SIZE + 1;
  payloadLength = std::min(payloadLength, m_size - m_at);

  packet.bytes.assign(header, header + PVA_HEADER_SIZE);
  packet.bytes.insert(packet.bytes.end(), m_data + m_at, m_data + m_at + payloadLength);
  packet.bytes[6] = static_cast<std::uint8_t>(payloadLength >> 8);
  packet.bytes[7] = static_cast<std::uint8_t>(payloadLength);
  m_at += payloadLength;

  packet.endOfStream = header[3] == kEndOfStreamMark;
  packet.repeats = header[3] == kRepeatMark ? 1u + header[4] : 1u;
  return true;
}

void ForEachPacket(const std::uint8_t* data, std::size_t size, const std::function<void(const CutPacket&)>& handle) {
  PacketCutter cutter(data, size);
  CutPacket packet;
  while (cutter.Next(packet))
    handle(packet);
}

std::unique_ptr<std::uint8_t[]> ExactCopy(const std::vector<std::uint8_t>& bytes) {
  auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return copy;
}

unsigned char* ReusingAllocator::Allocate(std::size_t size) {
  for (Block& block : m_blocks) {
    if (!block.out && block.size == size) {
      block.out = true;
      ASAN_UNPOISON_MEMORY_REGION(block.memory, size);
      return block.memory;
    }
  }
  auto* memory = static_cast<unsigned char*>(std::malloc(size));
  if (memory)
    m_blocks.push_back({memory, size, true});
  return memory;
}

void ReusingAllocator::Release(unsigned char* block) {
  for (Block& held : m_blocks) {
    if (held.memory == block) {
      Require(held.out, "a block given back twice");
      held.out = false;
      ASAN_POISON_MEMORY_REGION(held.memory, held.size);
      return;
    }
  }
  Require(false, "a block given back that was never handed out");
}

ReusingAllocator& ReusingAllocator::Instance() {
  // Never destroyed: the blocks it holds stay reachable until the process ends.
  static auto* allocator = new ReusingAllocator;
  return *allocator;
}

std::uint32_t TouchAll(const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i)
    sum = sum * 31 + bytes[i];
  return sum;
}

} // namespace korvane::fuzz
