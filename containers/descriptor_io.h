#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

extern "C" {
#include <libavformat/avio.h>
}

namespace korvane::containers {

// libavformat's byte output onto a file of our own: created as the other
// outputs are (0666 less the umask, emptied) and written through the file
// layer, whose blocks a thread of its own writes behind the muxer on a
// regular file, as for every other output. libavformat hands its bytes on as
// it writes them rather than gathering them in a buffer of its own first: the
// file layer's block is that buffer. Seekable when the file is (a regular
// file; not a pipe or a FIFO). A failed write, seek or close is kept with the
// system's reason and raised as FileError, naming the file.
class DescriptorIo {
public:
  DescriptorIo(std::string path, IoThreads ioThreads) : m_path(std::move(path)), m_file(ioThreads) {}
  ~DescriptorIo();
  DescriptorIo(const DescriptorIo&) = delete;
  DescriptorIo& operator=(const DescriptorIo&) = delete;

  // How the muxer writes its bytes. A direct context hands every write of a
  // run of bytes to the file layer as it comes, which saves a copy where the
  // runs are large (Matroska's clusters, MP4's samples) and costs a call per
  // run where they are small (MPEG-TS writes each 188-byte packet alone,
  // three million calls for 600 MB).
  enum class Writes { Large, Small };

  // False, with errno set, when the file cannot be created.
  bool Create(Writes writes);
  AVIOContext* Context() const { return m_context; }
  const std::string& path() const { return m_path; }
  bool WritesRegularFile() const { return m_file.IsRegular(); }

  // Everything libavformat wrote so far reaches the file, so that it can be
  // read back from there (MP4's faststart). False, with the failure kept,
  // when writing failed.
  bool WriteOut() noexcept;
  // After libavformat answered an error: raises the FileError behind it, if
  // the error came from the file.
  void RaiseFileError() const;
  // Flushes and closes the file. Throws FileError.
  void Close();
  // Closes without flushing and removes the file, if it is a regular file.
  void Remove() noexcept;

private:
  static int WritePacket(void* opaque, std::uint8_t* buffer, int size);
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);
  int Fail(int systemError) noexcept;
  void Release() noexcept;

  std::string m_path;
  File m_file;
  AVIOContext* m_context = nullptr;
  int m_error = 0; // errno of the first failed write or seek
};

} // namespace korvane::containers
