/*
 * Lays out pictures and audio frames on one 90 kHz time line, in playing order. For each picture,
 * the audio due up to its PTS goes first as one PES packet, then the picture in a single video
 * packet.
 */
#include "support/unit_recording.h"

#include "support/elementary_builder.h"

namespace korvane::test {
namespace {

constexpr std::int64_t kPictureTicks = 3600; // 25 Hz on the 90 kHz clock
constexpr int kGroupLength = 12;

} // namespace

UnitRecording::UnitRecording(std::uint8_t seed, int pictures) {
  // The audio starts first and fixes the time base; the first picture shows
  // 12,000 ticks after it.
  std::int64_t audioPts = 1000000;
  const std::int64_t videoStart = 1012000;
  std::uint8_t audioFill = seed;
  for (int index = 0; index < pictures; ++index) {
    const std::int64_t videoPts = videoStart + index * kPictureTicks;
    Bytes frames;
    const std::int64_t framesFrom = audioPts;
    // audioPts carries over between pictures, so the audio has no gaps. The first picture is
    // preceded by six frames, 1000000 to 1010800; each later one by one or two, as 2160 is less
    // than 3600.
    while (audioPts <= videoPts) {
      frames = Concat({frames, Mp2Frame(audioFill++)});
      audioPts += kMp2FrameTicks;
    }
    if (!frames.empty())
      packets.push_back(PvaPacket(2, 0x10, AudioPes(framesFrom, frames)));
    const int inGroup = index % kGroupLength;
    // Stays within 33 to 232, so never zero, and no start code can appear inside the slice.
    // Neighbouring seeds differ by 7 at the same picture.
    const auto fill = static_cast<std::uint8_t>(0x21 + (seed * 7 + index) % 200);
    const Bytes picture =
        Concat({CodedPicture(static_cast<std::uint16_t>(inGroup), inGroup == 0 ? 1 : 2, inGroup == 0, true),
                SliceCode(4000, fill)});
    packets.push_back(VideoPacketWithPts(static_cast<std::uint32_t>(videoPts), 0, picture));
  }
}

Bytes UnitRecording::File() const {
  Bytes file;
  for (const Bytes& packet : packets)
    file.insert(file.end(), packet.begin(), packet.end());
  return file;
}

} // namespace korvane::test
