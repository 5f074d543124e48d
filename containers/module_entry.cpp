#include "containers/module_entry.h"

#include <new>

#include "containers/container_output.h"

extern "C" __attribute__((visibility("default"))) korvane::UnitOutput* KorvaneCreateContainerOutput(int format,
                                                                                                     const char* path) {
  return new (std::nothrow)
      korvane::containers::ContainerOutput(static_cast<korvane::containers::ContainerFormat>(format), path);
}
