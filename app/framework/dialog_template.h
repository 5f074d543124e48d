#pragma once

#include <span>
#include <string_view>

#include "app/framework/window_styles.h"

namespace korvane::app {

// A rectangle in dialog units: a quarter of the dialog font's average
// character width across, an eighth of its character height down.
struct DialogRect {
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
};

// Window classes a template can name.
inline constexpr std::string_view WC_BUTTON = "Button";
inline constexpr std::string_view WC_EDIT = "Edit";
inline constexpr std::string_view WC_STATIC = "Static";
inline constexpr std::string_view PROGRESS_CLASS = "msctls_progress32";

// One control: CONTROL text, id, class, style, x, y, cx, cy.
struct ControlTemplate {
  std::string_view text;
  int id = 0;
  std::string_view windowClass;
  WindowStyle style = 0;
  DialogRect rect;
};

struct DialogFontTemplate {
  int pointSize = 0;
  std::string_view face;
};

// A dialog: its frame and its controls in creation order, which is also the
// order the Tab key walks.
struct DialogTemplate {
  int id = 0;
  DialogRect rect;
  WindowStyle style = 0;
  WindowStyle extendedStyle = 0;
  std::string_view caption;
  DialogFontTemplate font;
  std::span<const ControlTemplate> controls;
};

} // namespace korvane::app
