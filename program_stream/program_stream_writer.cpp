#include "program_stream/program_stream_writer.h"

#include <algorithm>

namespace korvane::program_stream {

std::uint32_t MuxRateFor(const streams::StreamSet& streams) {
  std::uint64_t rate = 0;
  if (streams.video)
    rate += streams.video->format.bitRate.value_or(0);
  if (streams.audio)
    rate += streams.audio->format.bitRate;
  rate += rate / 20;
  // program_mux_rate is 22 bits of 50 bytes per second.
  constexpr std::uint64_t kLargest = std::uint64_t{0x3FFFFF} * 50 * 8;
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(rate, kDvdMuxRate, kLargest));
}

void ProgramStreamWriter::Begin(const streams::StreamSet& streams) {
  MuxSettings settings;
  settings.muxRate = MuxRateFor(streams);
  m_multiplexer.emplace(m_sink, settings);
  if (streams.video)
    m_multiplexer->AddStream(StreamKind::Video, {codec::kVideoStreamId, kVideoBuffer});
  if (streams.audio)
    m_multiplexer->AddStream(StreamKind::Audio, {codec::kAudioStreamId, kAudioBuffer});
}

void ProgramStreamWriter::WritePicture(const streams::Picture& picture) {
  m_multiplexer->Push(StreamKind::Video, picture.bytes, picture.pts, picture.dts);
}

void ProgramStreamWriter::WriteAudioFrame(const streams::AudioFrame& frame) {
  m_multiplexer->Push(StreamKind::Audio, frame.bytes, frame.pts, frame.pts);
}

void ProgramStreamWriter::End() { m_multiplexer->Finish(); }

} // namespace korvane::program_stream
