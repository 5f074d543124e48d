#include "dvd/dvdauthor_control.h"

#include <cstdio>

namespace korvane::dvd {
namespace {

// The length of the UTF-8 sequence that begins with lead, 0 when no
// sequence begins so.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80)
    return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    return 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  return 0;
}

// The code point of the sequence at text, which is length bytes long and
// whose continuation bytes are checked; none when it is malformed or overlong.
std::optional<char32_t> CodePoint(std::string_view text, std::size_t length) {
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const auto lead = static_cast<unsigned char>(text[0]);
  if (length == 1)
    return lead;
  char32_t value = lead & (0xFFu >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80)
      return std::nullopt;
    value = (value << 6) | (byte & 0x3Fu);
  }
  if (value < kSmallest[length])
    return std::nullopt;
  return value;
}

// XML 1.0's Char production.
bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

bool FitsXml(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = SequenceLength(static_cast<unsigned char>(name[at]));
    if (length == 0 || at + length > name.size())
      return false;
    const std::optional<char32_t> c = CodePoint(name.substr(at), length);
    if (!c || !IsXmlChar(*c))
      return false;
    at += length;
  }
  return true;
}

std::string EscapeXml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
    case '&': escaped += "&amp;"; break;
    case '<': escaped += "&lt;"; break;
    case '>': escaped += "&gt;"; break;
    case '"': escaped += "&quot;"; break;
    case '\'': escaped += "&apos;"; break;
    default: escaped += c;
    }
  }
  return escaped;
}

std::string ChapterTime(std::int64_t ticks) {
  const std::int64_t milliseconds = ticks < 0 ? 0 : ticks / 90;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", static_cast<long long>(milliseconds / 3'600'000),
                static_cast<long long>(milliseconds / 60'000 % 60), static_cast<long long>(milliseconds / 1000 % 60),
                static_cast<long long>(milliseconds % 1000));
  return text;
}

std::string DvdauthorControl(const TitleFacts& title) {
  const std::string standard = title.lines625 ? "pal" : "ntsc";
  std::string chapters;
  for (const std::int64_t chapter : title.chapters) {
    if (!chapters.empty())
      chapters += ',';
    chapters += ChapterTime(chapter);
  }
  if (chapters.empty())
    chapters = ChapterTime(0);
  std::string video = "<video format=\"" + standard + "\" aspect=\"" + (title.wide ? "16:9" : "4:3") + "\"";
  if (title.wide)
    video += " widescreen=\"nopanscan\"";
  video += "/>";
  std::string text;
  text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  text += "<dvdauthor dest=\"" + EscapeXml(title.folderName) + "\">\n";
  text += "  <vmgm>\n    <menus>\n      <video format=\"" + standard + "\"/>\n    </menus>\n  </vmgm>\n";
  text += "  <titleset>\n    <titles>\n";
  text += "      " + video + "\n";
  if (title.hasAudio)
    text += "      <audio format=\"mp2\" samplerate=\"48khz\"/>\n";
  text += "      <pgc>\n";
  text += "        <vob file=\"" + EscapeXml(title.vobName) + "\" chapters=\"" + chapters + "\"/>\n";
  text += "      </pgc>\n    </titles>\n  </titleset>\n</dvdauthor>\n";
  return text;
}

} // namespace korvane::dvd
