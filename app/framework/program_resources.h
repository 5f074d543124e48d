#pragma once

#include <QIcon>

namespace korvane::app {

// The icon with the given resource identifier, built from the images the
// program carries; a null icon when it has none. Provided by the program.
QIcon ProgramIconResource(int resourceId);

} // namespace korvane::app
