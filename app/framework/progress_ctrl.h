#pragma once

#include <QProgressBar>

namespace korvane::app {

// A handle on a dialog's progress bar, attached by the first data exchange.
// Positions lie in the bar's range, 0 to 100.
class CProgressCtrl {
public:
  void Attach(QProgressBar* bar) { m_bar = bar; }

  // Moves the bar and paints it at once: a conversion runs inside a command
  // handler, so a repaint left to the event loop could come late.
  void SetPos(int position) {
    if (!m_bar)
      return;
    m_bar->setValue(position);
    m_bar->repaint();
  }

private:
  QProgressBar* m_bar = nullptr;
};

} // namespace korvane::app
