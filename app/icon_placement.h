#pragma once

#include <QPoint>
#include <QSize>

namespace korvane::app {

// Where the icon stands when it is painted centred in the client area of the
// minimised window: (client - icon + 1) / 2 on each axis, in signed integer
// arithmetic that truncates toward zero, so a client one pixel narrower than
// the icon gives 0, not -1.
constexpr QPoint CenteredIconOrigin(QSize client, QSize icon) {
  return {(client.width() - icon.width() + 1) / 2, (client.height() - icon.height() + 1) / 2};
}

} // namespace korvane::app
