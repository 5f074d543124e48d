#include "cli/report_json.h"

#include <cmath>

#include "report/time_stamp_track.h"

namespace korvane::cli {
namespace {

using nlohmann::ordered_json;

// Seconds, to the microsecond as ffprobe gives them.
double Seconds(std::int64_t ticks) {
  return std::round(static_cast<double>(ticks) * 1e6 / report::kTicksPerSecond) / 1e6;
}
long long Milliseconds(std::int64_t ticks) { return std::llround(static_cast<double>(ticks) / 90.0); }

template <typename T>
ordered_json OrNull(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json VideoJson(const report::VideoReport& video) {
  if (video.packets == 0)
    return nullptr;
  ordered_json json;
  const auto& format = video.format;
  json["codec"] = format ? ordered_json(codec::VideoCodecName(*format)) : nullptr;
  json["width"] = format ? ordered_json(format->width) : nullptr;
  json["height"] = format ? ordered_json(format->height) : nullptr;
  const std::string aspect = format ? codec::AspectRatioText(*format) : "";
  json["aspect"] = aspect.empty() ? ordered_json(nullptr) : ordered_json(aspect);
  json["frame_rate"] = format ? ordered_json(codec::FrameRateText(format->frameRate)) : nullptr;
  json["bit_rate"] = format ? OrNull(format->bitRate) : nullptr;
  json["pictures"] = video.pictures;
  json["start_pts"] = OrNull(video.startPts);
  return json;
}

ordered_json AudioJson(const report::AudioReport& audio) {
  if (audio.packets == 0)
    return nullptr;
  ordered_json json;
  const auto& format = audio.format;
  json["codec"] = format ? ordered_json(codec::AudioCodecName(*format)) : nullptr;
  json["sample_rate"] = format ? ordered_json(format->sampleRate) : nullptr;
  json["bit_rate"] = format ? ordered_json(format->bitRate) : nullptr;
  json["channels"] = format ? ordered_json(format->channels) : nullptr;
  json["frames"] = audio.frames;
  json["start_pts"] = OrNull(audio.startPts);
  return json;
}

ordered_json GapsJson(const report::RecordingReport& report) {
  ordered_json gaps = ordered_json::array();
  for (const report::Gap& gap : report.gaps)
    gaps.push_back({{"stream", gap.stream == report::StreamKind::Video ? "video" : "audio"},
                    {"byte", gap.byte},
                    {"time", std::round(static_cast<double>(gap.time) * 1000.0 / report::kTicksPerSecond) / 1000.0},
                    {"jump_ms", Milliseconds(gap.jump)}});
  return gaps;
}

ordered_json DamageJson(const report::Damage& damage) {
  ordered_json json;
  json["format_error_at"] = OrNull(damage.formatErrorAt);
  json["truncated_tail_bytes"] = damage.truncatedTailBytes;
  json["oversized_packets"] = damage.oversizedPackets;
  json["incomplete_audio_pes"] = damage.incompleteAudioPes;
  json["surplus_audio_bytes"] = damage.surplusAudioBytes;
  return json;
}

} // namespace

ordered_json KeyPicturesJson(const std::vector<std::int64_t>& ticks) {
  ordered_json times = ordered_json::array();
  for (const std::int64_t time : ticks)
    times.push_back(Seconds(time));
  return times;
}

ordered_json ReportJson(const std::string& file, std::uint64_t size, const report::RecordingReport& report) {
  ordered_json json;
  json["file"] = file;
  json["size"] = size;
  json["packets"] = {{"video", report.video.packets}, {"audio", report.audio.packets}, {"other", report.otherPackets}};
  json["video"] = VideoJson(report.video);
  json["audio"] = AudioJson(report.audio);
  json["duration"] = report.duration ? ordered_json(Seconds(*report.duration)) : nullptr;
  json["av_offset_ms"] = report.avOffset ? ordered_json(Milliseconds(*report.avOffset)) : nullptr;
  json["clock_wraps"] = report.clockWraps;
  json["gaps"] = GapsJson(report);
  json["gap_count"] = report.gapCount;
  json["damage"] = DamageJson(report.damage);
  return json;
}

} // namespace korvane::cli
