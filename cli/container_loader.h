#pragma once

#include <memory>
#include <string>

#include "containers/container_format.h"
#include "runs/access_unit_run.h"

namespace korvane::cli {

// A container output from the container module, loaded on first use from
// beside the program (a build tree) or from the library folder beside the
// program's folder (installed), wherever that is.
// fastStart: an MP4's index in front of its samples. Throws ContainerError
// when the module cannot be loaded.
std::unique_ptr<UnitOutput> MakeContainerOutput(containers::ContainerFormat format, const std::string& path,
                                                bool fastStart);

} // namespace korvane::cli
