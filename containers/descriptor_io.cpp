#include "containers/descriptor_io.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/output_descriptor.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace korvane::containers {
namespace {

constexpr int kBufferBytes = 256 * 1024;

} // namespace

DescriptorIo::~DescriptorIo() { Release(); }

bool DescriptorIo::Create() {
  m_fd = OpenOutputDescriptor(m_path);
  if (m_fd < 0)
    return false;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  if (buffer)
    m_context =
        avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, &DescriptorIo::WritePacket, &DescriptorIo::Seek);
  if (!m_context) {
    av_free(buffer);
    Release();
    errno = ENOMEM;
    return false;
  }
  m_context->seekable = ::lseek(m_fd, 0, SEEK_CUR) < 0 ? 0 : AVIO_SEEKABLE_NORMAL;
  return true;
}

int DescriptorIo::WritePacket(void* opaque, std::uint8_t* buffer, int size) {
  auto& io = *static_cast<DescriptorIo*>(opaque);
  int written = 0;
  while (written < size) {
    const ssize_t count = ::write(io.m_fd, buffer + written, static_cast<std::size_t>(size - written));
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0) {
      io.m_error = io.m_error != 0 ? io.m_error : errno;
      return AVERROR(errno);
    }
    written += static_cast<int>(count);
  }
  return written;
}

std::int64_t DescriptorIo::Seek(void* opaque, std::int64_t offset, int whence) {
  auto& io = *static_cast<DescriptorIo*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat info {};
    return ::fstat(io.m_fd, &info) == 0 ? info.st_size : AVERROR(errno);
  }
  const off_t position = ::lseek(io.m_fd, offset, whence & ~AVSEEK_FORCE);
  if (position < 0) {
    io.m_error = io.m_error != 0 ? io.m_error : errno;
    return AVERROR(errno);
  }
  return position;
}

void DescriptorIo::RaiseFileError() const {
  if (m_error != 0)
    throw FileError(FileError::Operation::Write, m_path, m_error);
}

void DescriptorIo::Close() {
  if (m_context) {
    avio_flush(m_context);
    RaiseFileError();
    av_freep(&m_context->buffer);
    avio_context_free(&m_context);
  }
  const int fd = m_fd;
  m_fd = -1;
  if (fd >= 0 && ::close(fd) != 0)
    throw FileError(FileError::Operation::Close, m_path, errno);
}

void DescriptorIo::Remove() noexcept {
  struct stat info {};
  const bool regular = m_fd >= 0 && ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode);
  Release();
  if (regular)
    ::unlink(m_path.c_str());
}

void DescriptorIo::Release() noexcept {
  if (m_context) {
    av_freep(&m_context->buffer);
    avio_context_free(&m_context);
  }
  if (m_fd >= 0)
    ::close(m_fd);
  m_fd = -1;
}

} // namespace korvane::containers
