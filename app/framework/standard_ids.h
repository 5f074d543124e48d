#pragma once

// Identifiers that every dialog and application shares.
namespace korvane::app {

// The two ways a dialog ends: OK (the OK button or Enter), Cancel (Escape or the close box).
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
// A control that no code addresses.
inline constexpr int IDC_STATIC = -1;

} // namespace korvane::app
