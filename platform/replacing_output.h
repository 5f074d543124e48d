#pragma once

#include <string>

namespace korvane {

// An output that appears under its name only once it is whole.
//
// Begin() creates an empty temporary file beside the output, in the folder of
// the file the output names (a symbolic link is followed, so the file it
// points to is replaced and the link stays). The writer fills writePath();
// Commit() renames it over the output in one step, Abandon() removes it. Until
// Commit(), a file already at the output path stays byte for byte as it was,
// and nothing new appears under the output's name, whatever goes wrong.
//
// An output that exists and is not a regular file (a device such as /dev/null,
// a FIFO) cannot be replaced that way: it is written in place, writePath() is
// the output path itself, and Commit() and Abandon() leave it alone.
//
// The temporary file is created exclusively, with the permissions a new output
// gets (0666 less the umask), under a hidden name that ends in ".part", so no
// glob over "*.pva" (or any glob without a leading dot) picks it up.
class ReplacingOutput {
public:
  explicit ReplacingOutput(std::string path) : m_path(std::move(path)) {}
  ~ReplacingOutput() { Abandon(); }
  ReplacingOutput(const ReplacingOutput&) = delete;
  ReplacingOutput& operator=(const ReplacingOutput&) = delete;

  // False when the temporary file cannot be made; systemError() says why.
  bool Begin();
  // Puts the finished output in place; false (with systemError()) when the
  // rename fails, and the temporary file is removed then.
  bool Commit();
  // Removes the temporary file; harmless when there is none.
  void Abandon() noexcept;

  const std::string& path() const noexcept { return m_path; }
  const std::string& writePath() const noexcept { return m_writePath; }
  bool writesInPlace() const noexcept { return m_inPlace; }
  int systemError() const noexcept { return m_systemError; }

private:
  bool CreateTemporaryBeside(const std::string& target);

  std::string m_path;
  std::string m_target;    // the file that Commit() replaces
  std::string m_writePath; // what the writer opens
  bool m_inPlace = false;
  bool m_pending = false; // a temporary file exists that Commit() or Abandon() settles
  int m_systemError = 0;
};

} // namespace korvane
