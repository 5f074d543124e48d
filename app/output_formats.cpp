/*
 * Holds the table of output kinds the dialog offers and works out which paths a conversion writes.
 * A remembered key is turned into an index into that table, and the entry's choice then decides
 * the names DialogOutputPaths returns. Position matters as well as content, since the first entry
 * doubles as the fallback.
 */
#include "app/output_formats.h"

namespace korvane::app {
namespace {

using Kind = outputs::OutputChoice::Kind;
using containers::ContainerFormat;

// Five minutes between DVD chapter marks, korvane-cli's default, in 90 kHz ticks.
constexpr std::int64_t kDvdChapterInterval = 5LL * 60 * 90'000;

// container counts only for Kind::Container entries; the others leave it at the default. Chapter
// marks are set for DVD alone, with 0 for the rest.
outputs::OutputChoice Choice(Kind kind, ContainerFormat container = ContainerFormat::Matroska) {
  outputs::OutputChoice choice;
  choice.kind = kind;
  choice.container = container;
  choice.chapterInterval = kind == Kind::Dvd ? kDvdChapterInterval : 0;
  choice.repair = outputs::MendsByDefault(kind);
  return choice;
}

} // namespace

const std::vector<DialogFormat>& DialogFormats() {
  // Built on the first call and kept for the program's life, so references and indexes into it
  // stay valid.
  static const std::vector<DialogFormat> formats = {
      {"Program stream (.mpg)", "mpg", "MPEG-2 program stream: the recording's bytes as they are",
       Choice(Kind::ProgramStream)},
      {"Matroska (.mkv)", "mkv", "Matroska, for media libraries and today's players",
       Choice(Kind::Container, ContainerFormat::Matroska)},
      {"MP4 (.mp4)", "mp4", "MP4, for phones, browsers and today's players",
       Choice(Kind::Container, ContainerFormat::Mp4)},
      {"MPEG-TS (.ts)", "ts", "MPEG transport stream", Choice(Kind::Container, ContainerFormat::TransportStream)},
      {"DVD-Video (.vob)", "dvd", "a DVD-Video VOB with its dvdauthor control file (.dvdauthor.xml)",
       Choice(Kind::Dvd)},
      {"Demux (.m2v + .mp2)", "demux", "the video and the audio apart, each in a file of its own", Choice(Kind::Demux)},
  };
  return formats;
}

std::size_t FormatIndexOfKey(std::string_view key) {
  const std::vector<DialogFormat>& formats = DialogFormats();
  for (std::size_t index = 0; index < formats.size(); ++index)
    if (formats[index].key == key)
      return index;
  // An empty or unknown key lands on entry 0, so whatever stands first in the table becomes the
  // default.
  return 0;
}

std::vector<std::string> DialogOutputPaths(const outputs::OutputChoice& choice, const std::string& input,
                                           const std::string& folder) {
  // Without an input there is no name to put into the folder, so the empty input is passed on
  // unchanged instead of becoming a bare folder path.
  if (folder.empty() || input.empty())
    return outputs::OutputPathsAfter(choice, input);
  const auto slash = input.rfind('/');
  const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  // The separator is added only when missing: "/rec/a.pva" with folder "/out" gives "/out/a.pva",
  // and with "/" gives "/a.pva". The extension is appended after that.
  return outputs::OutputPathsAfter(choice, folder.ends_with('/') ? folder + name : folder + "/" + name);
}

} // namespace korvane::app
