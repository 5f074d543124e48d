#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "streams/access_units.h"

namespace korvane::cutting {

// The times at which a cut can fall: each I-picture that begins a group of
// pictures (and the first picture), in ticks from the first picture shown,
// as --keep and --remove count them.
class KeyPictureTimes final : public streams::AccessUnitSink {
public:
  void Begin(const streams::StreamSet& /*streams*/) override {}
  void WritePicture(const streams::Picture& picture) override;
  void WriteAudioFrame(const streams::AudioFrame& /*frame*/) override {}
  void End() override {}

  const std::vector<std::int64_t>& Times() const { return m_times; }

private:
  std::optional<std::int64_t> m_origin;
  std::vector<std::int64_t> m_times;
};

} // namespace korvane::cutting
