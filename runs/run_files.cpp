#include "runs/run_files.h"

#include "platform/file.h"

namespace korvane {

std::optional<FailedFile> OpenRunInput(File& file, const RunFile& input) {
  if (input.descriptor >= 0) {
    file.AdoptReading(input.descriptor, input.path);
    return std::nullopt;
  }
  if (file.OpenRead(input.path))
    return std::nullopt;
  return FailedFile{input.path, file.openError()};
}

std::optional<FailedFile> CreateRunOutput(File& file, const RunFile& output) {
  if (output.descriptor >= 0) {
    file.AdoptWriting(output.descriptor, output.path);
    return std::nullopt;
  }
  if (file.CreateWrite(output.path))
    return std::nullopt;
  return FailedFile{output.path, file.openError()};
}

} // namespace korvane
