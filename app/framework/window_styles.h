#pragma once

#include <cstdint>

// The style words a dialog template is written in. Every style has a bit of
// its own here, whatever class of control it belongs to, so a control's style
// word never needs its class to be read.
namespace korvane::app {

using WindowStyle = std::uint32_t;

// Windows in general.
inline constexpr WindowStyle WS_VISIBLE = 1u << 0;
inline constexpr WindowStyle WS_DISABLED = 1u << 1;
inline constexpr WindowStyle WS_BORDER = 1u << 2;
inline constexpr WindowStyle WS_TABSTOP = 1u << 3;
inline constexpr WindowStyle WS_GROUP = 1u << 4;
inline constexpr WindowStyle WS_POPUP = 1u << 5;
inline constexpr WindowStyle WS_CAPTION = 1u << 6;
inline constexpr WindowStyle WS_SYSMENU = 1u << 7;
inline constexpr WindowStyle WS_MINIMIZEBOX = 1u << 8;

// Dialog windows.
inline constexpr WindowStyle DS_MODALFRAME = 1u << 9;
inline constexpr WindowStyle DS_SETFONT = 1u << 10;

// Push buttons: BS_PUSHBUTTON is the plain kind, BS_RIGHT puts the text at the right.
inline constexpr WindowStyle BS_PUSHBUTTON = 0;
inline constexpr WindowStyle BS_RIGHT = 1u << 11;

// Edit fields.
inline constexpr WindowStyle ES_LEFT = 0;
inline constexpr WindowStyle ES_AUTOHSCROLL = 1u << 12;
inline constexpr WindowStyle ES_READONLY = 1u << 13;

// Static text.
inline constexpr WindowStyle SS_RIGHT = 1u << 14;

// Progress bars.
inline constexpr WindowStyle PBS_SMOOTH = 1u << 15;

// Extended styles: the window has its own button on the taskbar.
inline constexpr WindowStyle WS_EX_APPWINDOW = 1u << 0;

constexpr bool HasStyle(WindowStyle style, WindowStyle bit) { return (style & bit) == bit; }

} // namespace korvane::app
