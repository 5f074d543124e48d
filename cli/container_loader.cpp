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

LoadedModule Load() {
  LoadedModule loaded;
  std::error_code error;
  const fs::path beside = fs::read_symlink("/proc/self/exe", error).parent_path() / kContainerModuleName;
  const fs::path installed = fs::path(KORVANE_MODULE_DIR) / kContainerModuleName;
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

std::unique_ptr<UnitOutput> MakeContainerOutput(containers::ContainerFormat format, const std::string& path) {
  UnitOutput* output = LoadModule()(static_cast<int>(format), path.c_str());
  if (!output)
    throw std::bad_alloc();
  return std::unique_ptr<UnitOutput>(output);
}

} // namespace korvane::cli
