#include "runs/demux_output.h"

namespace korvane {

std::string DemuxVideoPath(const std::string& base) { return base + ".m2v"; }
std::string DemuxAudioPath(const std::string& base) { return base + ".mp2"; }

bool DemuxOutput::Open() {
  if (!m_video.CreateWrite(m_videoPath))
    return false;
  if (!m_audio.CreateWrite(m_audioPath)) {
    m_video.Remove();
    return false;
  }
  return true;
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
