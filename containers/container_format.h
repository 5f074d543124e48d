#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::containers {

// The containers korvane-cli writes a recording into, without re-encoding.
enum class ContainerFormat { Matroska, Mp4, TransportStream };

// "mkv", "mp4", "ts": the --format names, and the extensions of the outputs.
std::string_view FormatName(ContainerFormat format);
std::optional<ContainerFormat> FormatNamed(std::string_view name);
// The format an output's extension asks for: "rec.mkv" (any case), none for
// any other name.
std::optional<ContainerFormat> FormatOfExtension(std::string_view path);
// Whether the format can be written front to back, with no seek: MP4 goes
// back to its start to finish its index.
bool Streams(ContainerFormat format);

} // namespace korvane::containers
