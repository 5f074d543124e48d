#include "cli/report_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "report/time_stamp_track.h"

namespace korvane::cli {
namespace {

using report::kTicksPerSecond;

std::string Format(const char* pattern, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// 1234567 -> "1,234,567"
std::string Grouped(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0)
      grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string Counted(std::uint64_t count, const char* one, const char* many) {
  return Grouped(count) + " " + (count == 1 ? one : many);
}

long long Milliseconds(std::int64_t ticks) { return std::llround(static_cast<double>(ticks) / 90.0); }

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts)
    text += (text.empty() ? "" : separator) + part;
  return text;
}

std::string VideoLine(const report::VideoReport& video) {
  std::vector<std::string> parts;
  if (const auto& format = video.format) {
    parts.push_back(codec::VideoCodecName(*format));
    parts.push_back(std::to_string(format->width) + "x" + std::to_string(format->height));
    const std::string aspect = codec::AspectRatioText(*format);
    if (!aspect.empty())
      parts.push_back(aspect);
    parts.push_back(codec::FrameRateText(format->frameRate) + " fps");
    parts.push_back(format->bitRate ? Grouped(*format->bitRate / 1000) + " kbit/s" : "bit rate not given");
  } else {
    parts.push_back("no sequence header");
  }
  return Joined(parts, ", ") + "; " + Counted(video.pictures, "picture", "pictures") + " in " +
         Counted(video.packets, "packet", "packets");
}

std::string AudioLine(const report::AudioReport& audio) {
  std::vector<std::string> parts;
  if (const auto& format = audio.format) {
    parts.push_back(codec::AudioCodecName(*format));
    parts.push_back(std::to_string(format->sampleRate) + " Hz");
    parts.push_back(format->channels == 1 ? "mono" : "2 channels");
    parts.push_back(Grouped(format->bitRate / 1000) + " kbit/s");
  } else {
    parts.push_back("no audio frame");
  }
  return Joined(parts, ", ") + "; " + Counted(audio.frames, "frame", "frames") + " in " +
         Counted(audio.packets, "packet", "packets");
}

std::string OffsetLine(std::int64_t avOffset) {
  const long long ms = Milliseconds(avOffset);
  if (ms == 0)
    return "video and audio start together";
  return Format("video starts %lld ms %s audio", std::llabs(ms), ms > 0 ? "after" : "before");
}

std::string GapLine(const report::Gap& gap) {
  return Format("%s at byte %s (%.3f s): %+lld ms", gap.stream == report::StreamKind::Video ? "video" : "audio",
                Grouped(gap.byte).c_str(), static_cast<double>(gap.time) / kTicksPerSecond, Milliseconds(gap.jump));
}

} // namespace

std::string DurationText(std::int64_t ticks) {
  const long long ms = Milliseconds(ticks);
  if (ms < 60000)
    return Format("%lld.%03lld s", ms / 1000, ms % 1000);
  return Format("%lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

std::string DamageText(const report::Damage& damage) {
  std::vector<std::string> parts;
  if (damage.formatErrorAt)
    parts.push_back((damage.oversizedPackets > 0 ? "oversized packet at byte " : "no packet sync at byte ") +
                    Grouped(*damage.formatErrorAt) + ", nothing read after it");
  if (damage.truncatedTailBytes > 0)
    parts.push_back("last packet cut short (" + Counted(damage.truncatedTailBytes, "byte", "bytes") + ")");
  if (damage.incompleteAudioPes > 0)
    parts.push_back(Counted(damage.incompleteAudioPes, "incomplete audio PES packet", "incomplete audio PES packets") +
                    " (filled up with zeros)");
  if (damage.surplusAudioBytes > 0)
    parts.push_back(Counted(damage.surplusAudioBytes, "surplus audio byte", "surplus audio bytes") + " (dropped)");
  return Joined(parts, ", ");
}

std::string ReportText(const std::string& file, std::uint64_t size, const report::RecordingReport& report) {
  std::string text = file + ": " + Counted(size, "byte", "bytes") + "\n";
  const auto line = [&text](const char* label, const std::string& value) {
    text += Format("  %-9s ", label) + value + "\n";
  };
  if (report.video.packets > 0)
    line("video", VideoLine(report.video));
  if (report.audio.packets > 0)
    line("audio", AudioLine(report.audio));
  if (report.video.packets == 0 && report.audio.packets == 0)
    line("streams", "no video or audio packets");
  line("duration", report.duration ? DurationText(*report.duration) : "no time stamps");
  if (report.avOffset)
    line("a/v", OffsetLine(*report.avOffset));
  if (report.clockWraps > 0)
    line("clock", "passes 2^33 " + Counted(report.clockWraps, "time", "times"));
  for (const report::Gap& gap : report.gaps)
    line("gap", GapLine(gap));
  if (report.gapCount > report.gaps.size())
    line("gaps", Grouped(report.gapCount - report.gaps.size()) + " more");
  const std::string damage = DamageText(report.damage);
  line("damage", damage.empty() ? "none" : damage);
  return text;
}

std::string ConversionFindings(const report::RecordingReport& report) {
  std::string text = report.duration ? DurationText(*report.duration) : "no time stamps";
  const std::string damage = DamageText(report.damage);
  if (!damage.empty())
    text += "; damage: " + damage;
  return text;
}

} // namespace korvane::cli
