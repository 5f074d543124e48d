#include "containers/container_format.h"

#include <array>
#include <cctype>

namespace korvane::containers {
namespace {

struct Named {
  ContainerFormat format;
  std::string_view name;
};

constexpr std::array kNames{Named{ContainerFormat::Matroska, "mkv"}, Named{ContainerFormat::Mp4, "mp4"},
                            Named{ContainerFormat::TransportStream, "ts"}};

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i])
      return false;
  return true;
}

} // namespace

std::string_view FormatName(ContainerFormat format) {
  for (const Named& named : kNames)
    if (named.format == format)
      return named.name;
  return {};
}

std::optional<ContainerFormat> FormatNamed(std::string_view name) {
  for (const Named& named : kNames)
    if (named.name == name)
      return named.format;
  return std::nullopt;
}

std::optional<ContainerFormat> FormatOfExtension(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
    return std::nullopt;
  const std::string_view extension = path.substr(dot + 1);
  for (const Named& named : kNames)
    if (SameLetters(extension, named.name))
      return named.format;
  return std::nullopt;
}

bool Streams(ContainerFormat format) { return format != ContainerFormat::Mp4; }

} // namespace korvane::containers
