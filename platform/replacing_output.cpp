#include "platform/replacing_output.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

constexpr int kMaxLinkHops = 40; // as the kernel follows at most 40 links in one path
constexpr int kNameAttempts = 100;
constexpr std::size_t kMaxNameLength = NAME_MAX;

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links at the end of path to the file they lead to, which
// may not exist yet. Returns false (errno ELOOP) on a loop of links.
bool FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
      return true;
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
    if (length < 0)
      return true; // let the creation report what is wrong with the path
    link.resize(static_cast<std::size_t>(length));
    if (link.starts_with('/')) {
      target = link;
    } else {
      target = FolderOf(target);
      target += '/';
      target += link;
    }
  }
  errno = ELOOP;
  return false;
}

std::string RandomTag() {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    // No entropy yet (early at boot): the clock still differs between the
    // attempts that a name already taken leads to.
    bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint64_t>(::getpid()) << 32);
  }
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  std::string tag;
  for (int i = 0; i < 10; ++i, bits >>= 5)
    tag += kDigits[bits & 31u];
  return tag;
}

// ".rec.pva.mpg.k3f9q0x2mb.part": hidden, and never ending in the output's
// own extension or in ".pva". A long name is shortened to fit the folder.
std::string TemporaryName(const std::string& outputName) {
  const std::string tag = RandomTag();
  constexpr std::string_view kEnd = ".part";
  std::string name(1, '.');
  name.append(outputName, 0, kMaxNameLength - 3 - tag.size() - kEnd.size());
  name.append(1, '.').append(tag).append(kEnd);
  return name;
}

} // namespace

bool ReplacingOutput::Begin() {
  Abandon();
  m_inPlace = false;
  m_systemError = 0;
  if (!FollowLinks(m_path, m_target)) {
    m_systemError = errno;
    return false;
  }
  struct stat info {};
  if (::stat(m_target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    m_inPlace = true;
    m_writePath = m_path;
    return true;
  }
  return CreateTemporaryBeside(m_target);
}

bool ReplacingOutput::CreateTemporaryBeside(const std::string& target) {
  const std::string folder = FolderOf(target);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = folder + "/" + TemporaryName(NameOf(target));
    // 0666: the umask takes away what the user withholds from new files.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      m_writePath = std::move(candidate);
      m_pending = true;
      return true;
    }
    if (errno != EEXIST) {
      m_systemError = errno;
      return false;
    }
  }
  m_systemError = EEXIST;
  return false;
}

bool ReplacingOutput::Commit() {
  if (!m_pending)
    return true;
  if (::rename(m_writePath.c_str(), m_target.c_str()) != 0) {
    m_systemError = errno;
    Abandon();
    return false;
  }
  m_pending = false;
  return true;
}

void ReplacingOutput::Abandon() noexcept {
  if (!m_pending)
    return;
  ::unlink(m_writePath.c_str());
  m_pending = false;
}

} // namespace korvane
