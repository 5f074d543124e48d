#pragma once

#include <array>
#include <string>
#include <string_view>

// VS_VERSION_INFO VERSIONINFO: the program's version block.
namespace korvane::app {

struct VersionString {
  std::string_view key;
  std::string_view value;
};

// FILEVERSION and PRODUCTVERSION 1,0,0,1; FILEFLAGS none; a 32-bit Windows
// application. One string block, German (Germany) 0x0407, Unicode (code page 1200).
inline constexpr std::array<int, 4> kFileVersion = {1, 0, 0, 1};
inline constexpr std::array<int, 4> kProductVersion = kFileVersion;
inline constexpr int kVersionFileFlags = 0;
inline constexpr int kVersionLanguage = 0x0407;
inline constexpr int kVersionCodePage = 1200;

// clang-format off
inline constexpr VersionString kVersionStrings[] = {
  {"CompanyName",      ""},
  {"FileDescription",  "MFC-Anwendung Korvane"},
  {"FileVersion",      "1, 0, 0, 1"},
  {"InternalName",     "Korvane"},
  {"LegalCopyright",   "Copyright \u00A9 Korvane authors"},
  {"LegalTrademarks",  ""},
  {"OriginalFilename", "Korvane.EXE"},
  {"ProductName",      "Anwendung Korvane"},
  {"ProductVersion",   "1, 0, 0, 1"},
};
// clang-format on

// The value of one string of the block, empty when the block has no such key.
constexpr std::string_view VersionValue(std::string_view key) {
  for (const VersionString& entry : kVersionStrings)
    if (entry.key == key)
      return entry.value;
  return {};
}

// "1.0.0.1"
inline std::string DottedVersion(const std::array<int, 4>& version) {
  return std::to_string(version[0]) + '.' + std::to_string(version[1]) + '.' + std::to_string(version[2]) + '.' +
         std::to_string(version[3]);
}

} // namespace korvane::app
