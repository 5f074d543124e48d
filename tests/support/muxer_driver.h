#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "muxer/pva_muxer.h"
#include "support/pva_builder.h"

namespace korvane::test {

inline const Bytes kProgramEndCode = {0x00, 0x00, 0x01, 0xB9};
// The header of a stream's first pack as it is opened: SCR 0, program_mux_rate 10000.
inline const Bytes kFirstPackHeader = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04,
                                       0x00, 0x04, 0x01, 0x00, 0x9C, 0x43, 0xF8};

// An audio packet that begins a PES packet, and one that continues it.
inline Bytes AudioStart(const Bytes& pesBytes) { return PvaPacket(2, 0x10, pesBytes); }
inline Bytes AudioContinuation(const Bytes& bytes) { return PvaPacket(2, 0x00, bytes); }

// A PES packet cut into audio packets: the first of firstSize bytes, then
// continuations of at most pieceSize bytes.
inline std::vector<Bytes> AudioPackets(const Bytes& pes, std::size_t firstSize, std::size_t pieceSize) {
  std::vector<Bytes> packets{AudioStart(Slice(pes, 0, std::min(firstSize, pes.size())))};
  for (std::size_t at = firstSize; at < pes.size(); at += pieceSize)
    packets.push_back(AudioContinuation(Slice(pes, at, std::min(pieceSize, pes.size() - at))));
  return packets;
}

// Feeds packets to a program-stream converter as a run does and keeps what it
// hands back, each answer copied before the next call.
struct MuxerDriver {
  PvaMuxer muxer;
  Bytes output;     // every answer, in order
  Bytes lastAnswer; // the latest call's answer
  Bytes lastPacket; // the latest packet as the converter left it
  std::uint8_t* lastOut = nullptr;

  std::int32_t Feed(const Bytes& packet) {
    lastPacket = packet;
    return Answer(muxer.ProcessPacket(lastPacket.data(), static_cast<std::int32_t>(lastPacket.size()), lastOut));
  }
  void FeedAll(const std::vector<Bytes>& packets) {
    for (const Bytes& packet : packets)
      Feed(packet);
  }
  std::int32_t End() { return Answer(muxer.ProcessPacket(nullptr, 0, lastOut)); }

  // The whole program stream made of packets.
  static Bytes Convert(const std::vector<Bytes>& packets) {
    MuxerDriver driver;
    driver.FeedAll(packets);
    driver.End();
    return driver.output;
  }

private:
  std::int32_t Answer(std::int32_t count) {
    lastAnswer.clear();
    if (count > 0)
      lastAnswer.assign(lastOut, lastOut + count);
    output.insert(output.end(), lastAnswer.begin(), lastAnswer.end());
    return count;
  }
};

} // namespace korvane::test
