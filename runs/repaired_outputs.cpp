#include "runs/repaired_outputs.h"

#include <cstdint>

namespace korvane {
namespace {

constexpr std::uint8_t kSequenceEndCode[] = {0x00, 0x00, 0x01, 0xB7}; // sequence_end_code

} // namespace

std::optional<FailedFile> RepairedProgramStreamOutput::Open() {
  if (!m_file.CreateWrite(m_path))
    return FailedFile{m_path, m_file.openError()};
  return std::nullopt;
}

std::optional<FailedFile> RepairedElementaryStreamOutput::Open() {
  if (!m_file.CreateWrite(m_path))
    return FailedFile{m_path, m_file.openError()};
  return std::nullopt;
}

void RepairedElementaryStreamOutput::WritePicture(const streams::Picture& picture) {
  m_file.Write(picture.bytes.data(), picture.bytes.size());
  m_wrote = true;
}

void RepairedElementaryStreamOutput::End() {
  if (m_wrote)
    m_file.Write(kSequenceEndCode, sizeof kSequenceEndCode);
}

} // namespace korvane
