#include "runs/dvd_output.h"

#include "dvd/dvdauthor_control.h"

namespace korvane {
namespace {

constexpr std::string_view kVobExtension = ".vob";

// The path without a last ".vob" of any case.
std::string WithoutVobExtension(const std::string& path) {
  if (path.size() < kVobExtension.size())
    return path;
  const std::size_t at = path.size() - kVobExtension.size();
  for (std::size_t i = 0; i < kVobExtension.size(); ++i) {
    const char c = path[at + i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kVobExtension[i])
      return path;
  }
  return path.substr(0, at);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string DvdVobPath(const std::string& base) { return base + std::string(kVobExtension); }
std::string DvdControlPath(const std::string& vobPath) { return WithoutVobExtension(vobPath) + ".dvdauthor.xml"; }
std::string DvdFolderName(const std::string& vobPath) { return BaseName(WithoutVobExtension(vobPath)) + ".dvd"; }

std::optional<FailedFile> DvdOutput::Open() {
  if (!m_vob.CreateWrite(m_files.vobWritePath))
    return FailedFile{m_files.vobWritePath, m_vob.openError()};
  if (!m_control.CreateWrite(m_files.controlWritePath)) {
    FailedFile failed{m_files.controlWritePath, m_control.openError()};
    m_vob.Remove();
    return failed;
  }
  return std::nullopt;
}

void DvdOutput::Close() {
  m_vob.Close();
  const dvd::DvdSummary& summary = m_writer.Summary();
  dvd::TitleFacts title;
  title.vobName = BaseName(m_files.vobPath);
  title.folderName = DvdFolderName(m_files.vobPath);
  title.lines625 = summary.lines625;
  title.wide = summary.wide;
  title.hasAudio = summary.hasAudio;
  title.chapters = summary.chapters;
  const std::string control = dvd::DvdauthorControl(title);
  m_control.Write(control.data(), control.size());
  m_control.Close();
}

void DvdOutput::Remove() noexcept {
  m_vob.Remove();
  m_control.Remove();
}

} // namespace korvane
