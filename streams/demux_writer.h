#pragma once

#include "platform/file.h"
#include "streams/access_units.h"

namespace korvane::streams {

// The demux outputs: the video elementary stream, picture after picture, and
// the audio frames one after another, each exactly as the recording carries
// them, from the clean start on.
class DemuxWriter final : public AccessUnitSink {
public:
  DemuxWriter(File& video, File& audio) : m_video(video), m_audio(audio) {}

  void Begin(const StreamSet&) override {}
  void WritePicture(const Picture& picture) override { m_video.Write(picture.bytes.data(), picture.bytes.size()); }
  void WriteAudioFrame(const AudioFrame& frame) override { m_audio.Write(frame.bytes.data(), frame.bytes.size()); }
  void End() override {}

private:
  File& m_video;
  File& m_audio;
};

} // namespace korvane::streams
