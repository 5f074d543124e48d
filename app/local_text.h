#pragma once

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

namespace korvane::app {

// Texts of the program itself are UTF-8.
inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// File names travel to and from the conversion core in the file system's own
// encoding, so a name that is not valid UTF-8 still opens the right file.
inline std::string ToLocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
inline QString FromLocalText(std::string_view text) {
  return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace korvane::app
