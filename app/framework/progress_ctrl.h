#pragma once

class QProgressBar;

namespace korvane::app {

// A handle on a dialog's progress bar, attached by the first data exchange.
// Positions lie in the bar's range, 0 to 100 unless changed.
class CProgressCtrl {
public:
  void Attach(QProgressBar* bar) { m_bar = bar; }
  bool IsAttached() const { return m_bar != nullptr; }

  // Moves the bar and paints it at once: a conversion keeps the event loop
  // waiting until it ends, so a deferred repaint would only show the end.
  void SetPos(int position);

private:
  QProgressBar* m_bar = nullptr;
};

} // namespace korvane::app
