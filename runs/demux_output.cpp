#include "runs/demux_output.h"

namespace korvane {

std::string DemuxVideoPath(const std::string& base) { return base + ".m2v"; }
std::string DemuxAudioPath(const std::string& base) { return base + ".mp2"; }

std::optional<FailedFile> DemuxOutput::Open() {
  if (!m_video.CreateWrite(m_videoPath))
    return FailedFile{m_videoPath, m_video.openError()};
  if (!m_audio.CreateWrite(m_audioPath)) {
    FailedFile failed{m_audioPath, m_audio.openError()};
    m_video.Remove();
    return failed;
  }
  return std::nullopt;
}

void DemuxOutput::Close() {
  m_video.Close();
  m_audio.Close();
}

void DemuxOutput::Remove() noexcept {
  m_video.Remove();
  m_audio.Remove();
}

} // namespace korvane
