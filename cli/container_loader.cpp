#include "cli/container_loader.h"

#include <dlfcn.h>
#include <filesystem>
#include <new>

#include "containers/container_error.h"
#include "containers/module_entry.h"

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

struct LoadedModule {
  KorvaneCreateContainerOutputFn entry = nullptr;
  std::string failure; // why there is no entry
};

// The module lies beside the program in a build tree, and in the library
// folder next to the program's folder once installed. Both are found from
// where the running program is, never from where it was configured to go:
// the package, cmake --install under another prefix and a tree unpacked
// anywhere put the two in the same places relative to each other.
LoadedModule Load() {
  LoadedModule loaded;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    loaded.failure = "the container writer cannot be found: /proc/self/exe: " + error.message();
    return loaded;
  }
  const fs::path programDir = program.parent_path();
  const fs::path beside = programDir / kContainerModuleName;
  const fs::path installed = (programDir / KORVANE_MODULE_DIR_FROM_PROGRAM / kContainerModuleName).lexically_normal();
  for (const fs::path& candidate : {beside, installed}) {
    if (!fs::exists(candidate, error))
      continue;
    if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      loaded.entry = reinterpret_cast<KorvaneCreateContainerOutputFn>(::dlsym(module, kContainerModuleEntry));
      if (loaded.entry)
        return loaded;
    }
    loaded.failure = std::string("the container writer cannot be loaded: ") + ::dlerror();
    return loaded;
  }
  loaded.failure = "the container writer " + installed.string() + " is not installed";
  return loaded;
}

// Loaded once and kept for the program's life: the outputs it makes run its
// code until their end. Conversions on several threads may ask at once; the
// first loads it, the others wait for it.
KorvaneCreateContainerOutputFn LoadModule() {
  static const LoadedModule loaded = Load();
  if (!loaded.entry)
    throw containers::ContainerError(loaded.failure);
  return loaded.entry;
}

} // namespace

std::unique_ptr<UnitOutput> MakeContainerOutput(containers::ContainerFormat format, const std::string& path,
                                                bool fastStart) {
  UnitOutput* output = LoadModule()(static_cast<int>(format), path.c_str(), fastStart ? kContainerFastStart : 0);
  if (!output)
    throw std::bad_alloc();
  return std::unique_ptr<UnitOutput>(output);
}

} // namespace korvane::cli
