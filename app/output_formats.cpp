#include "app/output_formats.h"

namespace korvane::app {
namespace {

using Kind = outputs::OutputChoice::Kind;
using containers::ContainerFormat;

// Five minutes between DVD chapter marks, korvane-cli's default, in 90 kHz ticks.
constexpr std::int64_t kDvdChapterInterval = 5LL * 60 * 90'000;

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
  static const std::vector<DialogFormat> formats = {
      {"MPEG program stream (.mpg)", "mpg", Choice(Kind::ProgramStream)},
      {"Matroska (.mkv)", "mkv", Choice(Kind::Container, ContainerFormat::Matroska)},
      {"MP4 (.mp4)", "mp4", Choice(Kind::Container, ContainerFormat::Mp4)},
      {"MPEG-TS (.ts)", "ts", Choice(Kind::Container, ContainerFormat::TransportStream)},
      {"DVD-Video (.vob)", "dvd", Choice(Kind::Dvd)},
      {"Video and audio apart (.m2v + .mp2)", "demux", Choice(Kind::Demux)},
  };
  return formats;
}

std::size_t FormatIndexOfKey(std::string_view key) {
  const std::vector<DialogFormat>& formats = DialogFormats();
  for (std::size_t index = 0; index < formats.size(); ++index)
    if (formats[index].key == key)
      return index;
  return 0;
}

std::vector<std::string> DialogOutputPaths(const outputs::OutputChoice& choice, const std::string& input,
                                           const std::string& folder) {
  if (folder.empty() || input.empty())
    return outputs::OutputPathsAfter(choice, input);
  const auto slash = input.rfind('/');
  const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  return outputs::OutputPathsAfter(choice, folder.ends_with('/') ? folder + name : folder + "/" + name);
}

} // namespace korvane::app
