#include "containers/descriptor_io.h"

#include <cerrno>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace korvane::containers {
namespace {

// Holds only what libavformat writes a few bytes at a time (element and box
// headers, index entries) between the larger writes it hands on at once.
constexpr int kSmallWritesBytes = 64 * 1024;

} // namespace

DescriptorIo::~DescriptorIo() { Release(); }

bool DescriptorIo::Create(Writes writes) {
  if (!m_file.CreateWrite(m_path)) {
    errno = m_file.openError();
    return false;
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(kSmallWritesBytes));
  if (buffer)
    m_context = avio_alloc_context(buffer, kSmallWritesBytes, 1, this, nullptr, &DescriptorIo::WritePacket,
                                   &DescriptorIo::Seek);
  if (!m_context) {
    av_free(buffer);
    m_file.Remove();
    errno = ENOMEM;
    return false;
  }
  const bool seekable = m_file.SeekWrite(0, SEEK_CUR) >= 0;
  m_context->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
  // Large writes go straight to the file layer instead of through the
  // buffer. Not on a pipe: there a muxer may still step back inside the
  // buffer, which a direct context would ask of the file.
  m_context->direct = seekable && writes == Writes::Large ? 1 : 0;
  return true;
}

int DescriptorIo::Fail(int systemError) noexcept {
  m_error = m_error != 0 ? m_error : systemError;
  return AVERROR(systemError);
}

int DescriptorIo::WritePacket(void* opaque, std::uint8_t* buffer, int size) {
  auto& io = *static_cast<DescriptorIo*>(opaque);
  try {
    io.m_file.Write(buffer, static_cast<std::size_t>(size));
  } catch (const FileError& error) {
    return io.Fail(error.systemError());
  }
  return size;
}

std::int64_t DescriptorIo::Seek(void* opaque, std::int64_t offset, int whence) {
  auto& io = *static_cast<DescriptorIo*>(opaque);
  try {
    const std::int64_t position = io.m_file.SeekWrite(whence & AVSEEK_SIZE ? 0 : offset,
                                                      whence & AVSEEK_SIZE ? SEEK_CUR : whence & ~AVSEEK_FORCE);
    if (position < 0)
      return io.Fail(errno);
    if (whence & AVSEEK_SIZE)
      return static_cast<std::int64_t>(io.m_file.Length());
    return position;
  } catch (const FileError& error) {
    return io.Fail(error.systemError());
  }
}

bool DescriptorIo::WriteOut() noexcept {
  if (m_context)
    avio_flush(m_context);
  if (m_error != 0)
    return false;
  try {
    m_file.SeekWrite(0, SEEK_CUR);
  } catch (const FileError& error) {
    Fail(error.systemError());
    return false;
  }
  return true;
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
  m_file.Close();
}

void DescriptorIo::Remove() noexcept {
  Release();
  m_file.Remove();
}

void DescriptorIo::Release() noexcept {
  if (m_context) {
    av_freep(&m_context->buffer);
    avio_context_free(&m_context);
  }
}

} // namespace korvane::containers
