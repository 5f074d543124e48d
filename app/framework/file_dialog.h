#pragma once

#include <QString>
#include <QStringList>

#include "app/framework/standard_ids.h"
#include "app/framework/win_app.h"

namespace korvane::app {

// A modal open-file chooser owned by a window, through the application's
// prompts. filters are Qt name filters such as "PVA Files (*.pva)"; the first
// is selected.
class CFileDialog {
public:
  CFileDialog(QStringList filters, QWidget* owner) : m_filters(std::move(filters)), m_owner(owner) {}

  // IDOK when the user chose a file, IDCANCEL when the chooser was cancelled.
  int DoModal() {
    const std::optional<QString> chosen = AfxGetApp()->Prompts().ChooseFileToOpen(m_owner, m_filters);
    if (!chosen)
      return IDCANCEL;
    m_pathName = *chosen;
    return IDOK;
  }
  // The chosen file's full path.
  QString GetPathName() const { return m_pathName; }

private:
  QStringList m_filters;
  QWidget* m_owner;
  QString m_pathName;
};

} // namespace korvane::app
