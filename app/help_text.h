#pragma once

#include <QString>

namespace korvane::app {

// What F1 shows: what the dialog does, its keys, the version and the notice.
QString HelpText();

} // namespace korvane::app
