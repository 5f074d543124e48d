#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "mending/mend.h"

namespace korvane::mending {

// What was mended in one recording, per stream, and the mends themselves in
// the order they were made. Mends of one kind that follow one another (the
// frames of one overlap, the bytes of one damaged stretch) are kept as one.
// Past kMaxKept records only the sums and the count of records of each kind
// go on: memory stays bounded.
class MendTally final : public MendListener {
public:
  static constexpr std::size_t kMaxKept = 1000;

  struct Sums {
    std::uint64_t packetsLost = 0;
    std::uint64_t packetsRepeated = 0;
    std::uint64_t bytesSkipped = 0;
    std::uint64_t skippedStretches = 0; // damaged stretches the bytes lay in
    std::uint64_t gaps = 0;             // audio gaps filled, video gaps kept
    std::int64_t gapTicks = 0;          // their length
    std::uint64_t silentFrames = 0;     // audio frames made to fill gaps
    std::uint64_t framesLeftOut = 0;    // audio frames that overlapped
    std::uint64_t framesBroken = 0;     // audio frames whose header failed
    std::uint64_t picturesRepeated = 0; // pictures made to fill video gaps (demux)
    std::uint64_t picturesLeftOut = 0;  // pictures that cannot be placed after a break
    std::uint64_t picturesDamaged = 0;  // pictures that lost some of their slices
    std::uint64_t clockJumps = 0;       // clock jumps and new clocks closed
  };

  void Mended(const Mend& mend) override;

  bool Any() const { return m_any; }
  const Sums& Of(MendStream stream) const { return m_sums[static_cast<std::size_t>(stream)]; }
  const std::vector<Mend>& Records() const { return m_records; }
  bool RecordsCut() const { return m_cut; }
  // Records of a kind, those past kMaxKept included.
  std::uint64_t Count(Mend::Kind kind) const { return m_counts[static_cast<std::size_t>(kind)]; }
  std::uint64_t Count() const;

private:
  bool m_any = false;
  std::array<Sums, 3> m_sums{}; // video, audio, both
  std::vector<Mend> m_records;
  std::array<std::uint64_t, Mend::kKinds> m_counts{};
  std::optional<Mend> m_last; // the record mends of its kind may go on
  bool m_lastKept = false;
  bool m_cut = false;
};

} // namespace korvane::mending
