/*
 * Moves an attached progress bar and repaints it immediately; unattached, does nothing.
 */
#include "app/framework/progress_ctrl.h"

#include <QProgressBar>

namespace korvane::app {

void CProgressCtrl::SetPos(int position) {
  if (!m_bar)
    return;
  m_bar->setValue(position);
  m_bar->repaint();
}

} // namespace korvane::app
