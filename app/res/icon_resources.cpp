// The window icon, one image at 32 x 32 and one at 16 x 16
// pixels, 16 colours each.

#include "app/res/icon_resources.h"

#include <QPixmap>

namespace korvane::app {
namespace {
#include "app/res/korvane-16.xpm"
#include "app/res/korvane-32.xpm"
} // namespace

QIcon ApplicationIcon() {
  QIcon icon;
  icon.addPixmap(QPixmap(korvane_32_xpm));
  icon.addPixmap(QPixmap(korvane_16_xpm));
  return icon;
}

} // namespace korvane::app
