/*
 * Turns a bar-separated filter string into Qt name filters and runs the application's file
 * chooser. NameFiltersFromFilterString takes the string in pairs of description and patterns,
 * tidying each half before joining them. DoModal stores a path only when one was chosen, so
 * cancelling keeps the earlier path.
 */
#include "app/framework/file_dialog.h"

#include "app/framework/modal_prompts.h"
#include "app/framework/standard_ids.h"
#include "app/framework/text_conversion.h"
#include "app/framework/win_app.h"

namespace korvane::app {
namespace {

// "*.pva;*.pav" -> "*.pva *.pav"; "*.*" -> "*".
QString QtPatterns(std::string_view patterns) {
  QStringList result;
  // As a wildcard, *.* demands a dot in the name; * also matches names without one.
  for (const QString& pattern : FromUtf8(patterns).split(u';', Qt::SkipEmptyParts))
    result << (pattern.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : pattern.trimmed());
  return result.join(u' ');
}

// "PVA Files (*.pva)" -> "PVA Files": Qt reads the patterns from the
// parentheses, so the description keeps only its words.
QString DescriptionWords(std::string_view description) {
  QString words = FromUtf8(description).trimmed();
  if (words.endsWith(u')')) {
    const qsizetype open = words.lastIndexOf(u'(');
    if (open >= 0)
      words.truncate(open);
  }
  return words.trimmed();
}

} // namespace

QStringList NameFiltersFromFilterString(std::string_view filterString) {
  QStringList filters;
  // "PVA|*.pva|All|*.*||" gives "PVA (*.pva)" and "All (*)"; the bar then left over stands at
  // position 0 and ends the loop.
  while (!filterString.empty()) {
    const std::size_t descriptionEnd = filterString.find('|');
    if (descriptionEnd == 0 || descriptionEnd == std::string_view::npos)
      break; // "||" or a description without patterns: the list is over
    const std::string_view description = filterString.substr(0, descriptionEnd);
    filterString.remove_prefix(descriptionEnd + 1);
    const std::size_t patternsEnd = filterString.find('|');
    const std::string_view patterns = filterString.substr(0, patternsEnd);
    // Patterns without a closing bar run to the end of the string, so everything left is consumed.
    filterString.remove_prefix(patternsEnd == std::string_view::npos ? filterString.size() : patternsEnd + 1);
    filters << DescriptionWords(description) + QStringLiteral(" (") + QtPatterns(patterns) + u')';
  }
  return filters;
}

int CFileDialog::DoModal() {
  const std::optional<QString> chosen = AfxGetApp()->Prompts().ChooseFileToOpen(m_owner, m_filters);
  if (!chosen)
    return IDCANCEL;
  m_pathName = *chosen;
  return IDOK;
}

} // namespace korvane::app
