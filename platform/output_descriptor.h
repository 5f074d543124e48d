#pragma once

#include <string>

namespace korvane {

// Opens path for writing, creating it (0666 less the umask) or emptying the
// regular file already there: the descriptor, or -1 with errno set.
//
// A file that is empty already is left alone rather than opened with O_TRUNC:
// ext4 takes a truncation to zero bytes as the sign of a file being rewritten
// in place and starts writing back all its data when it is closed, which makes
// the close of a fresh temporary output (created empty beside the output just
// before) cost as much processor time as a tenth of the conversion.
int OpenOutputDescriptor(const std::string& path);

} // namespace korvane
