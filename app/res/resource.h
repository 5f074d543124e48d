#pragma once

#include "app/framework/standard_ids.h"

// Identifiers of the main dialog's controls. The framework's own (IDOK,
// IDCANCEL, IDC_STATIC) are in standard_ids.h.
namespace korvane::app {

inline constexpr int IDC_INPUT_PATH = 1000;
inline constexpr int IDC_FILE = 1001;
inline constexpr int IDC_CONVERT = 1003;
inline constexpr int IDC_PROGRESS = 1004;
inline constexpr int IDC_M2V = 1005;
inline constexpr int IDC_OUTPUT_PATH = 1006;

} // namespace korvane::app
