#pragma once

#include <exception>
#include <memory>
#include <string>

#include "containers/container_format.h"
#include "platform/file.h"
#include "runs/access_unit_run.h"

namespace korvane::outputs {

// Why the container module is not there to write a container.
struct ModuleFailure {
  enum class Reason {
    ProgramUnknown, // the running program's own path cannot be read
    NotLoaded,      // the module is there, but the loader refused it
    NotInstalled,   // the module is neither beside the program nor in its library folder
  };
  Reason reason = Reason::NotInstalled;
  // ProgramUnknown: the system's reason; NotLoaded: the loader's words;
  // NotInstalled: where the module was looked for last.
  std::string detail;
};

class ModuleNotLoaded : public std::exception {
public:
  explicit ModuleNotLoaded(ModuleFailure failure) : m_failure(std::move(failure)) {}
  const char* what() const noexcept override { return "container module not loaded"; }
  const ModuleFailure& failure() const noexcept { return m_failure; }

private:
  ModuleFailure m_failure;
};

// A container output from the container module, loaded on first use from
// beside the program (a build tree) or from the library folder beside the
// program's folder (installed), wherever that is.
// fastStart: an MP4's index in front of its samples; ioThreads: whether the
// file may be written behind on a thread of its own. Throws ModuleNotLoaded
// when the module cannot be loaded.
std::unique_ptr<UnitOutput> MakeContainerOutput(containers::ContainerFormat format, const std::string& path,
                                                bool fastStart, IoThreads ioThreads);

} // namespace korvane::outputs
