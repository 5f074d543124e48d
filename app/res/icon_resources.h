#pragma once

#include <QIcon>

namespace korvane::app {

// The window icon, with its images at 32 x 32 and 16 x 16 pixels.
QIcon ApplicationIcon();

} // namespace korvane::app
