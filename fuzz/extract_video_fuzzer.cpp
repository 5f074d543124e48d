// The elementary-stream extraction fed packet by packet: every answer must lie
// inside the packet it was given, behind the header.
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "pva/pva_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  using namespace korvane::fuzz;
  FuzzedConverter converter;
  ForEachPacket(data, size, [&](const CutPacket& packet) {
    const std::size_t length = packet.bytes.size();
    const auto copy = ExactCopy(packet.bytes);
    std::uint8_t* out = nullptr;
    const std::int32_t count = converter.muxer.ExtractVideo(copy.get(), static_cast<std::int32_t>(length), out);
    Require(count >= 0, "a negative count");
    if (count == 0)
      return;
    Require(out >= copy.get() + PVA_HEADER_SIZE && out + count <= copy.get() + length,
            "video bytes outside the packet's payload");
    TouchAll(out, static_cast<std::size_t>(count));
  });
  return 0;
}
