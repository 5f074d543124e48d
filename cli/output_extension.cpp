/*
 * Checks the name given with -o against the kind of file the options ask for, and words the usage
 * error when the two disagree. OutputExtensionConflict takes the lower-cased extension from
 * ExtensionOf, the wanted kind and its wording from KindAsked and the extension's own meaning from
 * Find, then compares the two kinds. An empty result lets the name pass, either because the kinds
 * agree or because there is nothing to compare. No state is kept and no file is touched.
 */
#include "cli/output_extension.h"

#include <array>
#include <optional>
#include <string_view>

#include "containers/container_format.h"

namespace korvane::cli {
namespace {

// KindAsked does not return NotWritten, so an extension marked with it can match no request:
// "--format mkv -o y.avi" ends in an error.
enum class Kind { ProgramStream, VideoStream, Matroska, Mp4, TransportStream, Dvd, NotWritten };

struct KnownExtension {
  std::string_view extension; // lower case, without the dot
  Kind kind;
  std::string_view what; // "names WHAT"
};

// Extensions players and file managers read as a kind of file; the kinds
// korvane-cli does not write are there so that a name is not taken for a
// program stream that says otherwise.
constexpr std::array kKnownExtensions{
    KnownExtension{"mpg", Kind::ProgramStream, "an MPEG program stream"},
    KnownExtension{"mpeg", Kind::ProgramStream, "an MPEG program stream"},
    KnownExtension{"m2p", Kind::ProgramStream, "an MPEG program stream"},
    KnownExtension{"ps", Kind::ProgramStream, "an MPEG program stream"},
    KnownExtension{"m2v", Kind::VideoStream, "an MPEG video elementary stream"},
    KnownExtension{"m1v", Kind::VideoStream, "an MPEG video elementary stream"},
    KnownExtension{"mpv", Kind::VideoStream, "an MPEG video elementary stream"},
    KnownExtension{"mkv", Kind::Matroska, "a Matroska file"},
    KnownExtension{"mp4", Kind::Mp4, "an MP4 file"},
    KnownExtension{"m4v", Kind::Mp4, "an MP4 file"},
    KnownExtension{"ts", Kind::TransportStream, "an MPEG transport stream"},
    KnownExtension{"vob", Kind::Dvd, "a DVD-Video VOB"},
    KnownExtension{"m2ts", Kind::NotWritten, "a BDAV transport stream"},
    KnownExtension{"mts", Kind::NotWritten, "a BDAV transport stream"},
    KnownExtension{"mka", Kind::NotWritten, "a Matroska audio file"},
    KnownExtension{"webm", Kind::NotWritten, "a WebM file"},
    KnownExtension{"mov", Kind::NotWritten, "a QuickTime file"},
    KnownExtension{"avi", Kind::NotWritten, "an AVI file"},
    KnownExtension{"flv", Kind::NotWritten, "a Flash video"},
    KnownExtension{"wmv", Kind::NotWritten, "a Windows Media file"},
    KnownExtension{"asf", Kind::NotWritten, "a Windows Media file"},
    KnownExtension{"ogg", Kind::NotWritten, "an Ogg file"},
    KnownExtension{"ogv", Kind::NotWritten, "an Ogg file"},
    KnownExtension{"mp2", Kind::NotWritten, "an MPEG audio stream"},
    KnownExtension{"mp3", Kind::NotWritten, "an MPEG audio stream"},
    KnownExtension{"mpa", Kind::NotWritten, "an MPEG audio stream"},
    KnownExtension{"wav", Kind::NotWritten, "a WAV file"},
    KnownExtension{"ac3", Kind::NotWritten, "an AC-3 stream"},
    KnownExtension{"aac", Kind::NotWritten, "an AAC stream"},
    KnownExtension{"pva", Kind::NotWritten, "a PVA recording"},
};

// Changes ASCII letters only, whatever the locale, so the other bytes of a UTF-8 name pass through
// as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// What follows the last dot of the name's last part; none for a name
// without one, or a hidden file's name alone (".profile").
std::optional<std::string> ExtensionOf(std::string_view path) {
  // The folders are cut off first, so that a dot in one of them is not taken for an extension:
  // "old.ts/rec" has none.
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0)
    return std::nullopt;
  // A name that ends in a dot gives an empty extension, which is not the same as none: it goes on
  // to the table and counts as unknown there.
  std::string extension(name.substr(dot + 1));
  for (char& c : extension)
    c = Lower(c);
  return extension;
}

// Compares exactly, so it needs the lower-case text ExtensionOf makes. The pointer leads into the
// constant table and stays valid; null means an unknown extension.
const KnownExtension* Find(std::string_view extension) {
  for (const KnownExtension& known : kKnownExtensions)
    if (known.extension == extension)
      return &known;
  return nullptr;
}

struct AskedKind {
  Kind kind;
  std::string_view writes; // "but WRITES"
  bool takesUnknownNames;
};

// None means there is nothing to compare: --demux, or an extension that itself picked the
// container. line.output must be set, as the last test reads it; the caller sees to that.
std::optional<AskedKind> KindAsked(const CommandLine& line) {
  if (line.demux)
    return std::nullopt;
  if (line.elementaryStream)
    return AskedKind{Kind::VideoStream, "--m2v writes an MPEG video elementary stream", true};
  // Tested before the format is looked up as a container, since the switch below has no case for
  // DVD.
  if (ChoosesDvd(line))
    return AskedKind{Kind::Dvd, "--format dvd writes a DVD-Video VOB (.vob)", false};
  if (line.format) {
    // The lookup's result is used directly, so line.format must already hold a name FormatNamed
    // knows.
    switch (*containers::FormatNamed(*line.format)) {
    case containers::ContainerFormat::Matroska:
      return AskedKind{Kind::Matroska, "--format mkv writes a Matroska file (.mkv)", false};
    case containers::ContainerFormat::Mp4: return AskedKind{Kind::Mp4, "--format mp4 writes an MP4 file (.mp4)", false};
    case containers::ContainerFormat::TransportStream:
      return AskedKind{Kind::TransportStream, "--format ts writes an MPEG transport stream (.ts)", false};
    }
  }
  // Without an option the extension chooses a container; any other name gets
  // the program stream.
  if (containers::FormatOfExtension(*line.output))
    return std::nullopt;
  return AskedKind{Kind::ProgramStream,
                   "without --m2v, --demux or --format the output is an MPEG program stream (.mpg)", true};
}

} // namespace

std::string OutputExtensionConflict(const CommandLine& line) {
  if (!line.output || line.ToStandardOutput())
    return {};
  const auto extension = ExtensionOf(*line.output);
  if (!extension)
    return {};
  const auto asked = KindAsked(line);
  if (!asked)
    return {};
  const KnownExtension* known = Find(*extension);
  // Kinds are compared, not spellings, so v.mpeg is as good as v.mpg for a program stream.
  if (known && known->kind == asked->kind)
    return {};
  if (!known && asked->takesUnknownNames)
    return {};
  // Both messages start with the name: "--m2v -o v.mkv" gives -o "v.mkv" names a Matroska file,
  // but --m2v writes an MPEG video elementary stream.
  const std::string named = "-o \"" + *line.output + "\" ";
  if (!known)
    return named + "is not named as the output's kind: " + std::string(asked->writes);
  return named + "names " + std::string(known->what) + ", but " + std::string(asked->writes);
}

} // namespace korvane::cli
