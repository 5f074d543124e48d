/*
 * Words a recording's report for people: the full text with one labelled line per finding, and the
 * short ending of a conversion's result line. ReportText gathers the stream, gap, damage and mend
 * lines from helpers that each return a piece of text, and ConversionFindings reuses only the
 * duration and damage wording. The helpers collect phrases in a list and join them at the end, so
 * a finding that is absent leaves no stray comma behind. Time stamps arrive in ticks and become
 * seconds or milliseconds just before printing.
 */
#include "cli/report_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cli/mend_words.h"
#include "report/time_stamp_track.h"

namespace korvane::cli {
namespace {

using report::kTicksPerSecond;

// Holds 159 characters and cuts what is longer, so it suits short pieces only. The values go to
// snprintf as they are: text has to be passed as a C string, and each number must match its
// pattern.
std::string Format(const char* pattern, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// 1234567 -> "1,234,567"
std::string Grouped(std::uint64_t value) {
  // A comma goes in wherever the digits still to come are a multiple of three: for 1234567 that is
  // before the 2, with six left, and before the 5, with three left. The test on i keeps one from
  // leading "123456".
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0)
      grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// Only exactly 1 takes the singular, so 0 reads "0 packets".
std::string Counted(std::uint64_t count, const char* one, const char* many) {
  return Grouped(count) + " " + (count == 1 ? one : many);
}

// Rounds to the nearest millisecond, so 44 ticks count as 0.
long long Milliseconds(std::int64_t ticks) { return std::llround(static_cast<double>(ticks) / 90.0); }

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts)
    text += (text.empty() ? "" : separator) + part;
  return text;
}

std::string VideoLine(const report::VideoReport& video) {
  std::vector<std::string> parts;
  // Without a format the counts after the semicolon are still told, which shows that packets came
  // but nothing in them could be described.
  if (const auto& format = video.format) {
    parts.push_back(codec::VideoCodecName(*format));
    parts.push_back(std::to_string(format->width) + "x" + std::to_string(format->height));
    const std::string aspect = codec::AspectRatioText(*format);
    if (!aspect.empty())
      parts.push_back(aspect);
    parts.push_back(codec::FrameRateText(format->frameRate) + " fps");
    // Whole kilobits, the rest dropped: 8000000 reads "8,000 kbit/s".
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
  // Rounded before the test, so an offset of less than half a millisecond counts as starting
  // together. 3600 ticks read "video starts 40 ms after audio"; for -3600 the word is "before" and
  // the number stays positive.
  const long long ms = Milliseconds(avOffset);
  if (ms == 0)
    return "video and audio start together";
  return Format("video starts %lld ms %s audio", std::llabs(ms), ms > 0 ? "after" : "before");
}

std::string GapLine(const report::Gap& gap) {
  // The plus in the pattern shows the direction of the jump even when it is forward: a jump of
  // 3600 ticks ends in "+40 ms". The grouped number is a temporary that lives until Format
  // returns, so its C string is good for the call.
  return Format("%s at byte %s (%.3f s): %+lld ms", gap.stream == report::StreamKind::Video ? "video" : "audio",
                Grouped(gap.byte).c_str(), static_cast<double>(gap.time) / kTicksPerSecond, Milliseconds(gap.jump));
}

// The mends in the readable report: those of the first few listed, the
// others counted.
constexpr std::size_t kMendsListed = 20;

// Hundredths of a second are enough for sums: 21600 ticks read "0.24 s".
std::string MendSeconds(std::int64_t ticks) { return Format("%.2f s", static_cast<double>(ticks) / kTicksPerSecond); }

// What the mending found, summed: the damage of both streams, then of each.
std::vector<std::string> MendSums(const mending::MendTally& mends) {
  using mending::MendStream;
  std::vector<std::string> lines;
  const auto& both = mends.Of(MendStream::Both);
  std::vector<std::string> parts;
  if (both.bytesSkipped > 0)
    parts.push_back(Counted(both.bytesSkipped, "damaged byte", "damaged bytes") + " skipped in " +
                    Counted(both.skippedStretches, "stretch", "stretches"));
  if (both.clockJumps > 0)
    parts.push_back(Counted(both.clockJumps, "clock jump", "clock jumps") + " closed");
  // A line is added only when it has something to say, so a recording without mends gives an empty
  // list.
  if (!parts.empty())
    lines.push_back(Joined(parts, ", "));
  // The stream is not asked about below; a count that does not apply to it is expected to be 0 and
  // drops out. Three lost packets and one gap of 21600 ticks read "video: 3 packets lost, 0.24 s
  // in 1 gap".
  for (const MendStream stream : {MendStream::Video, MendStream::Audio}) {
    const auto& sums = mends.Of(stream);
    // The list is shared by the rounds, so the phrases of the one before have to go first.
    parts.clear();
    if (sums.packetsLost > 0)
      parts.push_back(Counted(sums.packetsLost, "packet", "packets") + " lost");
    if (sums.packetsRepeated > 0)
      parts.push_back(Counted(sums.packetsRepeated, "packet", "packets") + " recorded twice");
    if (sums.gaps > 0)
      parts.push_back(MendSeconds(sums.gapTicks) + " in " + Counted(sums.gaps, "gap", "gaps"));
    if (sums.silentFrames > 0)
      parts.push_back(Counted(sums.silentFrames, "silent frame", "silent frames") + " filled in");
    if (sums.framesBroken > 0)
      parts.push_back(Counted(sums.framesBroken, "frame", "frames") + " with a broken header");
    if (sums.framesLeftOut > 0)
      parts.push_back(Counted(sums.framesLeftOut, "overlapping frame", "overlapping frames") + " left out");
    if (sums.picturesDamaged > 0)
      parts.push_back(Counted(sums.picturesDamaged, "picture", "pictures") + " that lost slices");
    if (sums.picturesLeftOut > 0)
      parts.push_back(Counted(sums.picturesLeftOut, "picture", "pictures") + " that cannot be placed left out");
    if (!parts.empty())
      lines.push_back((stream == MendStream::Video ? "video: " : "audio: ") + Joined(parts, ", "));
  }
  return lines;
}

} // namespace

std::string DurationText(std::int64_t ticks) {
  // Rounded before the form is chosen, so a time just under a minute cannot read "60.000 s": 59999
  // ms give "59.999 s" and 60000 give "0:01:00.000".
  const long long ms = Milliseconds(ticks);
  if (ms < 60000)
    return Format("%lld.%03lld s", ms / 1000, ms % 1000);
  return Format("%lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

// Empty when there is no damage, which both callers test for before adding their own words.
std::string DamageText(const report::Damage& damage, DamageReader reader) {
  std::vector<std::string> parts;
  // The oversized count only chooses the cause named here and adds no phrase by itself. The reader
  // decides the ending: a plain conversion stopped at this byte, while a survey tells where one
  // would stop.
  if (damage.formatErrorAt)
    parts.push_back((damage.oversizedPackets > 0 ? "oversized packet at byte " : "no packet sync at byte ") +
                    Grouped(*damage.formatErrorAt) +
                    (reader == DamageReader::Plain ? ", nothing read after it"
                                                   : ", where the program stream stops without --repair"));
  if (damage.truncatedTailBytes > 0)
    parts.push_back("last packet cut short (" + Counted(damage.truncatedTailBytes, "byte", "bytes") + ")");
  if (damage.incompleteAudioPes > 0)
    parts.push_back(Counted(damage.incompleteAudioPes, "incomplete audio PES packet", "incomplete audio PES packets") +
                    " (filled up with zeros)");
  if (damage.surplusAudioBytes > 0)
    parts.push_back(Counted(damage.surplusAudioBytes, "surplus audio byte", "surplus audio bytes") + " (dropped)");
  return Joined(parts, ", ");
}

std::string ReportText(const std::string& file, std::uint64_t size, const report::RecordingReport& report,
                       const mending::MendTally& mends) {
  std::string text = file + ": " + Counted(size, "byte", "bytes") + "\n";
  // The label is padded to nine characters, so the values line up in one column. The value is
  // added outside Format, whose limit would cut a long one.
  const auto line = [&text](const char* label, const std::string& value) {
    text += Format("  %-9s ", label) + value + "\n";
  };
  if (report.video.packets > 0)
    line("video", VideoLine(report.video));
  if (report.audio.packets > 0)
    line("audio", AudioLine(report.audio));
  if (report.video.packets == 0 && report.audio.packets == 0)
    line("streams", "no video or audio packets");
  // Printed for each recording, as the damage line is, so that their absence never has to be
  // interpreted.
  line("duration", report.duration ? DurationText(*report.duration) : "no time stamps");
  if (report.avOffset)
    line("a/v", OffsetLine(*report.avOffset));
  // MPEG time stamps have 33 bits and start again from 0 after 2^33 ticks, about 26.5 hours at 90
  // kHz.
  if (report.clockWraps > 0)
    line("clock", "passes 2^33 " + Counted(report.clockWraps, "time", "times"));
  for (const report::Gap& gap : report.gaps)
    line("gap", GapLine(gap));
  // Gaps are counted beyond those kept, so the difference is what the lines above do not show.
  if (report.gapCount > report.gaps.size())
    line("gaps", Grouped(report.gapCount - report.gaps.size()) + " more");
  // The damage of the plain reading and the number of mends share one line, and "none" needs both
  // to be absent.
  std::vector<std::string> damage;
  if (const std::string plain = DamageText(report.damage, DamageReader::Surveying); !plain.empty())
    damage.push_back(plain);
  if (mends.Any())
    damage.push_back(Counted(mends.Count(), "mend", "mends") + " listed below");
  line("damage", damage.empty() ? "none" : Joined(damage, ", "));
  for (const std::string& sums : MendSums(mends))
    line("mended", sums);
  std::size_t listed = 0;
  for (const mending::Mend& mend : mends.Records()) {
    if (listed++ == kMendsListed)
      break;
    line("mend", DescribeMend(mend));
  }
  if (mends.Count() > listed)
    line("mends",
         Grouped(mends.Count() - listed) + " more (--json lists up to " + Grouped(mending::MendTally::kMaxKept) + ")");
  return text;
}

// Speaks as the plain reader, so a format error is worded as the point where the conversion
// stopped, with no mention of --repair.
std::string ConversionFindings(const report::RecordingReport& report) {
  std::string text = report.duration ? DurationText(*report.duration) : "no time stamps";
  const std::string damage = DamageText(report.damage, DamageReader::Plain);
  if (!damage.empty())
    text += "; damage: " + damage;
  return text;
}

} // namespace korvane::cli
