#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mending/mend.h"

namespace korvane::mending {

// What was mended in one recording, per stream, and the mends themselves in
// the order they were made. Mends of one kind that follow one another (the
// frames of one overlap, the bytes of one damaged stretch) are kept as one.
// Past kMaxKept records only the sums go on: memory stays bounded.
class MendTally final : public MendListener {
public:
  static constexpr std::size_t kMaxKept = 1000;

  struct Sums {
    std::uint64_t packetsLost = 0;
    std::uint64_t packetsRepeated = 0;
    std::uint64_t bytesSkipped = 0;
    std::uint64_t gaps = 0;          // audio gaps filled, video gaps kept
    std::int64_t gapTicks = 0;       // their length
    std::uint64_t silentFrames = 0;  // audio frames made to fill gaps
    std::uint64_t framesLeftOut = 0; // audio frames that overlapped
    std::uint64_t pictures = 0;      // pictures repeated (demux) or left out after a break
    std::uint64_t clockJumps = 0;
  };

  void Mended(const Mend& mend) override;

  bool Any() const { return m_any; }
  const Sums& Of(MendStream stream) const { return m_sums[static_cast<std::size_t>(stream)]; }
  const std::vector<Mend>& Records() const { return m_records; }
  bool RecordsCut() const { return m_cut; }

private:
  bool m_any = false;
  std::array<Sums, 3> m_sums{}; // video, audio, both
  std::vector<Mend> m_records;
  bool m_cut = false;
};

} // namespace korvane::mending
