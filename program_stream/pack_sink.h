#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvane::program_stream {

// Every pack of these program streams is one 2048-byte sector, as DVD-Video
// and the authoring tools that read it by sectors expect.
inline constexpr std::size_t kPackSize = 2048;

using PackBytes = std::span<const std::uint8_t, kPackSize>;

// Where the finished packs go, one after the other.
class PackSink {
public:
  virtual ~PackSink() = default;
  virtual void WritePack(PackBytes pack) = 0;
};

} // namespace korvane::program_stream
