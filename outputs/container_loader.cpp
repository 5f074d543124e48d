#include "outputs/container_loader.h"

#include <dlfcn.h>
#include <filesystem>
#include <new>

#include "containers/module_entry.h"

namespace korvane::outputs {
namespace {

namespace fs = std::filesystem;

struct LoadedModule {
  KorvaneCreateContainerOutputFn entry = nullptr;
  ModuleFailure failure; // why there is no entry
};

LoadedModule Failed(ModuleFailure::Reason reason, std::string detail) { return {nullptr, {reason, std::move(detail)}}; }

// The module lies beside the program in a build tree, and in the library
// folder next to the program's folder once installed. Both are found from
// where the running program is, never from where it was configured to go:
// the package, cmake --install under another prefix and a tree unpacked
// anywhere put the two in the same places relative to each other.
LoadedModule Load() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error)
    return Failed(ModuleFailure::Reason::ProgramUnknown, error.message());
  const fs::path programDir = program.parent_path();
  const fs::path beside = programDir / kContainerModuleName;
  const fs::path installed = (programDir / KORVANE_MODULE_DIR_FROM_PROGRAM / kContainerModuleName).lexically_normal();
  for (const fs::path& candidate : {beside, installed}) {
    if (!fs::exists(candidate, error))
      continue;
    if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      auto* entry = reinterpret_cast<KorvaneCreateContainerOutputFn>(::dlsym(module, kContainerModuleEntry));
      if (entry)
        return {entry, {}};
    }
    return Failed(ModuleFailure::Reason::NotLoaded, ::dlerror());
  }
  return Failed(ModuleFailure::Reason::NotInstalled, installed.string());
}

// Loaded once and kept for the program's life: the outputs it makes run its
// code until their end. Conversions on several threads may ask at once; the
// first loads it, the others wait for it.
KorvaneCreateContainerOutputFn LoadModule() {
  static const LoadedModule loaded = Load();
  if (!loaded.entry)
    throw ModuleNotLoaded(loaded.failure);
  return loaded.entry;
}

} // namespace

std::unique_ptr<UnitOutput> MakeContainerOutput(containers::ContainerFormat format, const std::string& path,
                                                bool fastStart, IoThreads ioThreads) {
  const int options =
      (fastStart ? kContainerFastStart : 0) | (ioThreads == IoThreads::None ? kContainerNoIoThreads : 0);
  UnitOutput* output = LoadModule()(static_cast<int>(format), path.c_str(), options);
  if (!output)
    throw std::bad_alloc();
  return std::unique_ptr<UnitOutput>(output);
}

} // namespace korvane::outputs
