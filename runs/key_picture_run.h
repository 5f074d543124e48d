#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runs/run_host.h"

namespace korvane {

// The times at which cuts of the recording can fall (cutting/key_pictures.h),
// read from its mended access units as the cut outputs read them; none when
// it cannot be opened or holds no picture. Throws FileError when a read fails.
std::vector<std::int64_t> ListKeyPictures(RunHost& host, const std::string& path);

} // namespace korvane
