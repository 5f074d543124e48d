#pragma once

#include <QIcon>

namespace korvane::app {

// IDR_MAINFRAME, the window icon, with its images at 32 x 32 and 16 x 16 pixels.
QIcon MainFrameIcon();

} // namespace korvane::app
