#include "cli/descriptor_relay.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "cli/interrupt.h"
#include "platform/descriptor_transfer.h"

namespace korvane::cli {
namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr int kPipeCapacity = 1 << 20;

// Copies from one descriptor to the other until the source ends: 0 then, or
// the errno of the failed call. splice moves the bytes inside the kernel where
// both sides allow it (one of them is always our pipe); read and write carry
// the rest, such as a file opened to append or a terminal.
int CopyUntilEnd(int from, int to) {
  std::unique_ptr<unsigned char[]> buffer;
  for (;;) {
    if (!buffer) {
      const ssize_t moved = ::splice(from, nullptr, to, nullptr, kChunk, SPLICE_F_MOVE);
      if (moved > 0)
        continue;
      if (moved == 0)
        return 0;
      if (errno == EINTR)
        continue;
      if (errno != EINVAL)
        return errno;
      buffer = std::make_unique_for_overwrite<unsigned char[]>(kChunk);
    }
    const ssize_t got = ::read(from, buffer.get(), kChunk);
    if (got == 0)
      return 0;
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    if (const int error = WriteFully(to, buffer.get(), static_cast<std::size_t>(got)); error != 0)
      return error;
  }
}

void DrainUntilEnd(int from) {
  std::unique_ptr<unsigned char[]> buffer = std::make_unique_for_overwrite<unsigned char[]>(kChunk);
  for (;;) {
    const ssize_t got = ::read(from, buffer.get(), kChunk);
    if (got == 0 || (got < 0 && errno != EINTR))
      return;
  }
}

bool MakePipe(int& readEnd, int& writeEnd) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return false;
  ::fcntl(ends[1], F_SETPIPE_SZ, kPipeCapacity); // fewer wake-ups; the default works too
  readEnd = ends[0];
  writeEnd = ends[1];
  return true;
}

std::string DescriptorPath(int fd) { return "/dev/fd/" + std::to_string(fd); }

void CloseAndForget(int& fd) {
  if (fd >= 0)
    ::close(fd);
  fd = -1;
}

template <typename Body>
bool StartRelayThread(std::thread& thread, Body body) {
  const InterruptSignalsBlocked blocked;
  try {
    thread = std::thread(std::move(body));
  } catch (const std::system_error& error) {
    errno = error.code().value();
    return false;
  }
  return true;
}

} // namespace

OutputRelay::~OutputRelay() {
  if (m_thread.joinable())
    Finish();
}

bool OutputRelay::Start() {
  if (!MakePipe(m_readEnd, m_writeEnd))
    return false;
  m_writePath = DescriptorPath(m_writeEnd);
  if (StartRelayThread(m_thread, [this] { Pass(); }))
    return true;
  const int error = errno;
  CloseAndForget(m_writeEnd);
  CloseAndForget(m_readEnd);
  errno = error;
  return false;
}

void OutputRelay::Pass() {
  if (const int error = CopyUntilEnd(m_readEnd, m_target); error != 0) {
    m_error.store(error);
    DrainUntilEnd(m_readEnd);
  }
}

int OutputRelay::Finish() {
  CloseAndForget(m_writeEnd);
  if (m_thread.joinable())
    m_thread.join();
  CloseAndForget(m_readEnd);
  return m_error.load();
}

struct InputRelay::Shared {
  int source;
  bool ownsSource;
  std::vector<unsigned char> alreadyRead;
  int writeEnd = -1;
  std::atomic<int> readError{0};
};

namespace {

void PassInput(InputRelay::Shared& shared) {
  // EPIPE: the run stopped reading before the end, which is no read error.
  int error = WriteFully(shared.writeEnd, shared.alreadyRead.data(), shared.alreadyRead.size());
  if (error == 0)
    error = CopyUntilEnd(shared.source, shared.writeEnd);
  if (error != 0 && error != EPIPE)
    shared.readError.store(error);
  CloseAndForget(shared.writeEnd);
  if (shared.ownsSource)
    ::close(shared.source);
}

} // namespace

InputRelay::InputRelay(int source, bool ownsSource, std::vector<unsigned char> alreadyRead)
    : m_shared(std::make_shared<Shared>()) {
  m_shared->source = source;
  m_shared->ownsSource = ownsSource;
  m_shared->alreadyRead = std::move(alreadyRead);
}

InputRelay::~InputRelay() {
  if (!m_started && m_shared->ownsSource)
    ::close(m_shared->source);
  CloseAndForget(m_readEnd);
  if (m_thread.joinable())
    m_thread.detach();
}

bool InputRelay::Start() {
  if (!MakePipe(m_readEnd, m_shared->writeEnd))
    return false;
  m_readPath = DescriptorPath(m_readEnd);
  m_started = StartRelayThread(m_thread, [shared = m_shared] { PassInput(*shared); });
  if (!m_started) {
    const int error = errno;
    CloseAndForget(m_shared->writeEnd);
    errno = error;
  }
  return m_started;
}

int InputRelay::Finish(bool runReadToTheEnd) {
  CloseAndForget(m_readEnd);
  if (m_thread.joinable()) {
    // At the end of the input the relay has closed its end and is done; a
    // run that stopped early may leave it waiting on the source for good.
    if (runReadToTheEnd)
      m_thread.join();
    else
      m_thread.detach();
  }
  return m_shared->readError.load();
}

} // namespace korvane::cli
