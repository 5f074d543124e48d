#pragma once

#include <optional>

#include "program_stream/pack_multiplexer.h"
#include "streams/access_units.h"

namespace korvane::program_stream {

// The P-STD buffers of a Main Profile at Main Level video stream and an MPEG
// audio stream, as DVD-Video sets them: 232 KiB and 4 KiB.
inline constexpr codec::PstdBuffer kVideoBuffer{true, 232};
inline constexpr codec::PstdBuffer kAudioBuffer{false, 32};
// program_mux_rate of DVD-Video, 10.08 Mbit/s.
inline constexpr std::uint32_t kDvdMuxRate = 10'080'000;

// The program stream of 2048-byte packs written from the access units: the
// recording's pictures and audio frames interleaved by time, at DVD-Video's
// mux rate or above it where the streams need more.
class ProgramStreamWriter final : public streams::AccessUnitSink {
public:
  explicit ProgramStreamWriter(PackSink& sink) : m_sink(sink) {}

  void Begin(const streams::StreamSet& streams) override;
  void WritePicture(const streams::Picture& picture) override;
  void WriteAudioFrame(const streams::AudioFrame& frame) override;
  void End() override;

  const MuxStatistics* Statistics() const { return m_multiplexer ? &m_multiplexer->Statistics() : nullptr; }

private:
  PackSink& m_sink;
  std::optional<PackMultiplexer> m_multiplexer;
};

// The mux rate for the streams: their bit rates and a twentieth for the
// headers, and never below DVD-Video's.
std::uint32_t MuxRateFor(const streams::StreamSet& streams);

} // namespace korvane::program_stream
