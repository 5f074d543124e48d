#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

class QWidget;

namespace korvane::app {

// Name filters from a filter string in which descriptions and patterns
// alternate, separated by '|', and "||" ends the list:
// "PVA Files (*.pva)|*.pva|All Files (*.*)|*.*||" gives
// "PVA Files (*.pva)" and "All Files (*)". A pattern list "*.a;*.b" becomes
// "*.a *.b", and "*.*" becomes "*" so that names without a dot match too.
QStringList NameFiltersFromFilterString(std::string_view filterString);

// A modal open-file chooser owned by a window, with the filters of a filter
// string, the first one selected. It goes through the application's prompts.
class CFileDialog {
public:
  CFileDialog(std::string_view filterString, QWidget* owner)
      : m_filters(NameFiltersFromFilterString(filterString)), m_owner(owner) {}

  // IDOK when the user chose a file, IDCANCEL when the chooser was cancelled.
  int DoModal();
  // The chosen file's full path.
  QString GetPathName() const { return m_pathName; }

private:
  QStringList m_filters;
  QWidget* m_owner;
  QString m_pathName;
};

} // namespace korvane::app
