#pragma once

#include <vector>

#include "runs/run_host.h"

namespace korvane::test {

// A run host that remembers everything the run showed it, in order.
class RecordingHost : public RunHost {
public:
  void SetProgress(int position) override { progress.push_back(position); }
  bool StopRequested() override { return stopBeforePacket >= 0 && packetsSeen.size() >= std::size_t(stopBeforePacket); }
  void PacketRead(const std::uint8_t*, std::size_t length, std::uint64_t offset) override {
    packetsSeen.push_back({offset, length});
  }
  void InputEnded(const InputEnd& end) override { ends.push_back(end); }

  std::vector<int> progress;
  int stopBeforePacket = -1; // stop the run before this packet (0 = the first), never when negative
  struct Seen {
    std::uint64_t offset;
    std::size_t length;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> packetsSeen;
  std::vector<InputEnd> ends;
};

} // namespace korvane::test
