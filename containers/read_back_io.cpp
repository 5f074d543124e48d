/*
 * Gives a muxer a second, read-only view of the output file it is still writing. OpenReadBack has
 * the DescriptorIo write out its bytes, opens the same path again and wraps the descriptor in an
 * AVIOContext. Read and Seek then work on the ReadBack behind opaque, which CloseReadBack frees
 * along with the context. Failures go back as negative AVERROR codes.
 */
#include "containers/read_back_io.h"

#include "containers/descriptor_io.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace korvane::containers {
namespace {

constexpr int kBufferBytes = 256 * 1024;

struct ReadBack {
  int fd = -1;
  std::int64_t position = 0;
};

int Read(void* opaque, std::uint8_t* buffer, int size) {
  auto& file = *static_cast<ReadBack*>(opaque);
  for (;;) {
    const ssize_t count = ::pread(file.fd, buffer, static_cast<std::size_t>(size), file.position);
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      return AVERROR(errno);
    if (count == 0)
      return AVERROR_EOF;
    // Moves on by what came, not by what was asked: 300 bytes read at 1000 put the next read at
    // 1300.
    file.position += count;
    return static_cast<int>(count);
  }
}

std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
  auto& file = *static_cast<ReadBack*>(opaque);
  struct stat info {};
  // Asked anew each time, since the file may have grown since the last call.
  if ((whence & AVSEEK_SIZE) || (whence & ~AVSEEK_FORCE) == SEEK_END)
    if (::fstat(file.fd, &info) != 0)
      return AVERROR(errno);
  // A size query answers without moving the position.
  if (whence & AVSEEK_SIZE)
    return info.st_size;
  std::int64_t target = offset;
  switch (whence & ~AVSEEK_FORCE) {
  case SEEK_SET: break;
  case SEEK_CUR: target += file.position; break;
  case SEEK_END: target += info.st_size; break;
  default: return AVERROR(EINVAL);
  }
  if (target < 0)
    return AVERROR(EINVAL);
  file.position = target;
  return target;
}

void Free(ReadBack* file, AVIOContext* context) {
  if (context) {
    // The context frees neither its buffer nor its opaque, so both are released here, the buffer
    // through the context because libavformat may have replaced it.
    av_freep(&context->buffer);
    avio_context_free(&context);
  }
  if (file) {
    if (file->fd >= 0)
      ::close(file->fd);
    delete file;
  }
}

} // namespace

int OpenReadBack(AVFormatContext* format, AVIOContext** reader, const char* /*url*/, int flags,
                 AVDictionary** /*options*/) {
  *reader = nullptr;
  if ((flags & AVIO_FLAG_WRITE) || !format->opaque)
    return AVERROR(EPERM);
  auto& writer = *static_cast<DescriptorIo*>(format->opaque);
  // The samples are read back from the file: what the muxer wrote of them
  // must be there first, not in a block still to be written.
  if (!writer.WriteOut())
    return AVERROR(EIO);
  const std::string& path = writer.path();
  auto* file = new (std::nothrow) ReadBack;
  if (!file)
    return AVERROR(ENOMEM);
  file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file->fd < 0) {
    // Taken before Free, whose clean-up could change errno.
    const int error = errno;
    Free(file, nullptr);
    return AVERROR(error);
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  AVIOContext* context = buffer ? avio_alloc_context(buffer, kBufferBytes, 0, file, &Read, nullptr, &Seek) : nullptr;
  if (!context) {
    // Without a context the buffer is still ours; av_free takes null, so either failed allocation
    // may end here.
    av_free(buffer);
    Free(file, nullptr);
    return AVERROR(ENOMEM);
  }
  context->seekable = AVIO_SEEKABLE_NORMAL;
  *reader = context;
  return 0;
}

int CloseReadBack(AVFormatContext* /*format*/, AVIOContext* reader) {
  if (reader)
    Free(static_cast<ReadBack*>(reader->opaque), reader);
  return 0;
}

} // namespace korvane::containers
