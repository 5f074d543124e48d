#pragma once

#include <cstdint>
#include <string>

#include "dvd/dvd_writer.h"
#include "platform/file.h"
#include "program_stream/file_pack_sink.h"
#include "runs/access_unit_run.h"

namespace korvane {

// Output names of the DVD output: the VOB is the input path with ".vob"
// appended; beside it the dvdauthor control file and, once dvdauthor has run,
// the folder with VIDEO_TS take the VOB's name with ".vob" replaced by
// ".dvdauthor.xml" and ".dvd".
std::string DvdVobPath(const std::string& base);
std::string DvdControlPath(const std::string& vobPath);
std::string DvdFolderName(const std::string& vobPath);

struct DvdOutputFiles {
  std::string vobWritePath;     // where the VOB is written
  std::string controlWritePath; // where the control file is written
  std::string vobPath;          // the VOB's final path, which the control file names
};

// The DVD output: the VOB, and the dvdauthor control file that names it with
// its chapters, written when the VOB is finished.
class DvdOutput final : public UnitOutput {
public:
  // chapterInterval: 90 kHz ticks between chapter marks, 0 for one chapter.
  DvdOutput(DvdOutputFiles files, std::int64_t chapterInterval, IoThreads ioThreads = IoThreads::Allowed)
      : m_files(std::move(files)), m_vob(ioThreads), m_control(IoThreads::None), m_writer(m_packs, chapterInterval) {}

  std::optional<FailedFile> Open() override;
  streams::AccessUnitSink& Sink() override { return m_writer; }
  void Close() override;
  void Remove() noexcept override;
  bool WantsSinkThread() const override { return m_vob.IsRegular(); }

  const dvd::DvdSummary& Summary() const { return m_writer.Summary(); }

private:
  DvdOutputFiles m_files;
  File m_vob;
  File m_control;
  program_stream::FilePackSink m_packs{m_vob};
  dvd::DvdWriter m_writer;
};

} // namespace korvane
