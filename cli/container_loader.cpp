#include "cli/container_loader.h"

#include <dlfcn.h>
#include <filesystem>
#include <new>

#include "containers/container_error.h"
#include "containers/module_entry.h"

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

// Loaded once and kept for the program's life: the outputs it makes run its
// code until their end.
KorvaneCreateContainerOutputFn LoadModule() {
  static KorvaneCreateContainerOutputFn entry = nullptr;
  static std::string failure;
  if (entry || !failure.empty()) {
    if (!entry)
      throw containers::ContainerError(failure);
    return entry;
  }
  std::error_code error;
  const fs::path beside = fs::read_symlink("/proc/self/exe", error).parent_path() / kContainerModuleName;
  const fs::path installed = fs::path(KORVANE_MODULE_DIR) / kContainerModuleName;
  for (const fs::path& candidate : {beside, installed}) {
    if (!fs::exists(candidate, error))
      continue;
    if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      entry = reinterpret_cast<KorvaneCreateContainerOutputFn>(::dlsym(module, kContainerModuleEntry));
      if (entry)
        return entry;
    }
    failure = std::string("the container writer cannot be loaded: ") + ::dlerror();
    throw containers::ContainerError(failure);
  }
  failure = "the container writer " + installed.string() + " is not installed";
  throw containers::ContainerError(failure);
}

} // namespace

std::unique_ptr<UnitOutput> MakeContainerOutput(containers::ContainerFormat format, const std::string& path) {
  UnitOutput* output = LoadModule()(static_cast<int>(format), path.c_str());
  if (!output)
    throw std::bad_alloc();
  return std::unique_ptr<UnitOutput>(output);
}

} // namespace korvane::cli
