#pragma once

#include <string_view>

// The program's version, as the build names it ("1.0.0.1"), and its makers' notice.
namespace korvane::app {

inline constexpr std::string_view kVersion = KORVANE_VERSION;
inline constexpr std::string_view kLegalCopyright = "Copyright \u00A9 Korvane authors";

} // namespace korvane::app
