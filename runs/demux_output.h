#pragma once

#include <string>

#include "platform/file.h"
#include "runs/access_unit_run.h"
#include "streams/demux_writer.h"

namespace korvane {

// Output names of the demux: the input path with ".m2v" and ".mp2" appended.
std::string DemuxVideoPath(const std::string& base);
std::string DemuxAudioPath(const std::string& base);

// The two files of the demux, the video elementary stream and the audio.
class DemuxOutput final : public UnitOutput {
public:
  DemuxOutput(std::string videoPath, std::string audioPath, IoThreads ioThreads = IoThreads::Allowed)
      : m_videoPath(std::move(videoPath)), m_audioPath(std::move(audioPath)), m_video(ioThreads), m_audio(ioThreads) {}

  std::optional<FailedFile> Open() override;
  streams::AccessUnitSink& Sink() override { return m_writer; }
  void Close() override;
  void Remove() noexcept override;

private:
  std::string m_videoPath;
  std::string m_audioPath;
  File m_video;
  File m_audio;
  streams::DemuxWriter m_writer{m_video, m_audio};
};

} // namespace korvane
