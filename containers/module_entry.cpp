#include "containers/module_entry.h"

#include <mutex>
#include <new>

#include "containers/container_output.h"

extern "C" {
#include <libavutil/log.h>
}

extern "C" __attribute__((visibility("default"))) korvane::UnitOutput*
KorvaneCreateContainerOutput(int format, const char* path, int options) {
  // korvane-cli says in one line per input what became of it; the muxers'
  // own log lines would come between. Set once: outputs may be made on
  // several threads at once.
  static std::once_flag quieted;
  std::call_once(quieted, [] { av_log_set_level(AV_LOG_QUIET); });
  return new (std::nothrow) korvane::containers::ContainerOutput(
      static_cast<korvane::containers::ContainerFormat>(format), path, (options & kContainerFastStart) != 0,
      (options & kContainerNoIoThreads) != 0 ? korvane::IoThreads::None : korvane::IoThreads::Allowed);
}
