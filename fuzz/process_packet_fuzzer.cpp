// The program-stream converter fed packet by packet, with end-of-stream calls
// in between and at the end. Every answer must be whole program-stream units
// in memory the converter owns: packs while packets arrive, and the end code
// (behind the last pack, if one was open) at the end of a stream.
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "muxer/pva_muxer.h"
#include "support/program_stream_units.h"

namespace korvane::fuzz {
namespace {

void CheckCount(std::int32_t count, const std::uint8_t* out) {
  Require(count >= 0, "a negative count");
  Require(count <= static_cast<std::int32_t>(PvaMuxer::kOutputBufferSize), "a count beyond the output buffer");
  Require(count == 0 || out != nullptr, "a count without bytes");
}

void CheckPackAnswer(std::int32_t count, const std::uint8_t* out) {
  CheckCount(count, out);
  if (count == 0)
    return;
  TouchAll(out, static_cast<std::size_t>(count));
  const test::ProgramStreamShape shape = test::WalkShape(out, static_cast<std::size_t>(count));
  Require(shape.whole && shape.beginsWithPack && !shape.endsWithEndCode,
          "a packet call handed back something other than whole packs");
}

void EndStream(PvaMuxer& muxer) {
  std::uint8_t* out = nullptr;
  const std::int32_t count = muxer.ProcessPacket(nullptr, 0, out);
  CheckCount(count, out);
  Require(count >= 4, "the end of a stream without the end code");
  TouchAll(out, static_cast<std::size_t>(count));
  const test::ProgramStreamShape shape = test::WalkShape(out, static_cast<std::size_t>(count));
  Require(shape.whole && shape.endsWithEndCode && (count == 4 || shape.beginsWithPack),
          "the end of a stream is not the open pack followed by the end code");
}

void ConvertOnce(PvaMuxer& muxer, const std::vector<std::uint8_t>& packet) {
  const auto copy = ExactCopy(packet);
  std::uint8_t* out = nullptr;
  const std::int32_t count = muxer.ProcessPacket(copy.get(), static_cast<std::int32_t>(packet.size()), out);
  CheckPackAnswer(count, out);
}

} // namespace
} // namespace korvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane::fuzz;
  FuzzedConverter converter;
  ForEachPacket(data, size, [&](const CutPacket& packet) {
    if (packet.endOfStream)
      return EndStream(converter.muxer);
    for (unsigned i = 0; i < packet.repeats; ++i)
      ConvertOnce(converter.muxer, packet.bytes);
  });
  EndStream(converter.muxer);
  return 0;
}
