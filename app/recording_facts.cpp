/*
 * Turns the analysis of a PVA recording into the dialog's text: one short line and a longer list
 * of findings. ReadRecordingFacts sorts the input with CheckRecording, then surveys the file and
 * hands the report and the mend tally to FactsLine and FactsDetails. Both take their wording for
 * video, audio and mends from the same helpers, so the two texts agree on these. ReadyDetail words
 * a finished conversion from the same mend counts. Times stay in 90 kHz ticks until they are
 * formatted.
 */
#include "app/recording_facts.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/recording_check.h"
#include "outputs/recording_survey.h"
#include "platform/file.h"

namespace korvane::app {
namespace {

// snprintf cuts the result to 159 characters and a terminator, so this serves short pieces; the
// path is joined as a string instead. The values pass through C varargs and must match their
// conversions exactly, hence the casts to unsigned long long for %llu.
std::string Format(const char* pattern, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// Exactly 1 takes the singular; 0 takes the plural, as in "0 packets".
std::string Counted(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The separator goes in front of a part once text holds something, so none stands at either end,
// and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts)
    text += (text.empty() ? "" : separator) + part;
  return text;
}

// 90000 ticks make a second: 97200 ticks read as "1.080 s".
std::string Seconds(std::int64_t ticks) { return Format("%.3f s", static_cast<double>(ticks) / 90000.0); }

// A stream can have packets and still no format; the early return keeps the empty optional from
// being read.
std::string VideoWords(const report::VideoReport& video) {
  if (!video.format)
    return "video without a sequence header";
  const codec::VideoFormat& format = *video.format;
  std::string text = std::string(format.mpeg2 ? "MPEG-2 " : "MPEG-1 ") + std::to_string(format.width) + "x" +
                     std::to_string(format.height);
  // The aspect text can be empty, and then its space must be left out as well.
  const std::string aspect = codec::AspectRatioText(format);
  if (!aspect.empty())
    text += " " + aspect;
  return text + " " + codec::FrameRateText(format.frameRate) + " fps";
}

std::string AudioWords(const report::AudioReport& audio) {
  if (!audio.format)
    return "audio without a frame header";
  const codec::AudioFrameHeader& format = *audio.format;
  static constexpr const char* kLayers[] = {"MPEG audio", "MP1", "MP2", "MP3"};
  // Entry 0 is the fallback for a layer outside 1 to 3 and keeps the lookup inside the table. The
  // rate is cut to whole kHz, so 44100 reads as "44 kHz".
  return Format("%s %u kHz %s", kLayers[format.layer < 4 ? format.layer : 0], format.sampleRate / 1000,
                format.channels == 1 ? "mono" : "stereo");
}

// What mending finds and mends, each kind counted; empty when nothing.
std::vector<std::string> MendParts(const mending::MendTally& mends) {
  // The streams are added up field by field. A new field in Sums stays out of the short line, the
  // details and the "Ready!" text until it is added here and given a part below.
  mending::MendTally::Sums all;
  for (const mending::MendStream stream :
       {mending::MendStream::Video, mending::MendStream::Audio, mending::MendStream::Both}) {
    const mending::MendTally::Sums& sums = mends.Of(stream);
    all.packetsLost += sums.packetsLost;
    all.packetsRepeated += sums.packetsRepeated;
    all.bytesSkipped += sums.bytesSkipped;
    all.gaps += sums.gaps;
    all.gapTicks += sums.gapTicks;
    all.framesLeftOut += sums.framesLeftOut;
    all.picturesRepeated += sums.picturesRepeated;
    all.picturesLeftOut += sums.picturesLeftOut;
    all.clockJumps += sums.clockJumps;
  }
  std::vector<std::string> parts;
  if (all.packetsLost > 0)
    parts.push_back(Counted(all.packetsLost, "packet lost", "packets lost"));
  if (all.packetsRepeated > 0)
    parts.push_back(Counted(all.packetsRepeated, "repeated packet dropped", "repeated packets dropped"));
  if (all.bytesSkipped > 0)
    parts.push_back(Counted(all.bytesSkipped, "damaged byte skipped", "damaged bytes skipped"));
  // Count and length are both summed over the streams: two gaps of 45000 ticks each read as "2
  // gaps (1.000 s)".
  if (all.gaps > 0)
    parts.push_back(Counted(all.gaps, "gap", "gaps") + " (" + Seconds(all.gapTicks) + ")");
  if (all.clockJumps > 0)
    parts.push_back(Counted(all.clockJumps, "clock jump closed", "clock jumps closed"));
  if (all.framesLeftOut > 0)
    parts.push_back(
        Counted(all.framesLeftOut, "overlapping audio frame left out", "overlapping audio frames left out"));
  // Both kinds share one part: 2 pictures repeated and 1 left out count as 3.
  const std::uint64_t pictures = all.picturesRepeated + all.picturesLeftOut;
  if (pictures > 0)
    parts.push_back(Counted(pictures, "picture repeated or left out", "pictures repeated or left out"));
  return parts;
}

// The damage in short, each kind counted; empty when there is none.
std::string DamageWords(const report::RecordingReport& report, const mending::MendTally& mends) {
  // The order of the pushes matters, because a long list is cut from its end: what is pushed first
  // is what the short line still shows.
  std::vector<std::string> parts;
  const report::Damage& damage = report.damage;
  // The program stream, the default output, does not mend: where it stops
  // comes first; the other kinds read on and mend what follows.
  if (damage.formatErrorAt)
    parts.push_back(
        Format("the program stream stops at byte %llu", static_cast<unsigned long long>(*damage.formatErrorAt)));
  for (std::string& mended : MendParts(mends))
    parts.push_back(std::move(mended));
  // The report's own gap count stands in when the tally has nothing; beside the mended parts it
  // could name the same gaps twice.
  if (!mends.Any() && report.gapCount > 0)
    parts.push_back(Counted(report.gapCount, "time stamp gap", "time stamp gaps"));
  if (damage.truncatedTailBytes > 0)
    parts.push_back("last packet cut short");
  if (damage.incompleteAudioPes > 0)
    parts.push_back(Counted(damage.incompleteAudioPes, "incomplete audio packet", "incomplete audio packets"));
  if (damage.surplusAudioBytes > 0)
    parts.push_back(Counted(damage.surplusAudioBytes, "stray audio byte", "stray audio bytes"));
  // The line has room for two lines of text: the first findings, and the
  // rest under Details.
  constexpr std::size_t kFindingsShown = 2;
  // Two findings are shown whole. With five, resize keeps the first two and the closing words
  // point to the rest.
  if (parts.size() > kFindingsShown) {
    parts.resize(kFindingsShown);
    return Joined(parts, ", ") + " and more (Details)";
  }
  return Joined(parts, ", ");
}

std::string FactsLine(const report::RecordingReport& report, const mending::MendTally& mends) {
  std::vector<std::string> parts;
  // Duration and damage always have a part; video and audio have one when packets of theirs were
  // seen. Semicolons part these, since commas already stand inside the damage text.
  parts.push_back(report.duration ? DurationWords(*report.duration) : "no time stamps");
  if (report.video.packets > 0)
    parts.push_back(VideoWords(report.video));
  if (report.audio.packets > 0)
    parts.push_back(AudioWords(report.audio));
  const std::string damage = DamageWords(report, mends);
  parts.push_back(damage.empty() ? "no damage found" : "damage: " + damage);
  return Joined(parts, "; ");
}

std::string FactsDetails(const std::string& path, std::uint64_t size, const report::RecordingReport& report,
                         const mending::MendTally& mends) {
  std::string text = path + "\n" + Counted(size, "byte", "bytes") + "\n\n";
  // Appends straight to text, so the order of the calls below is the order of the lines in the
  // details.
  const auto line = [&text](const std::string& label, const std::string& value) {
    text += label + ": " + value + "\n";
  };
  if (report.video.packets > 0)
    line("Video",
         VideoWords(report.video) +
             (report.video.format && report.video.format->bitRate
                  ? Format(", %llu kbit/s", static_cast<unsigned long long>(*report.video.format->bitRate / 1000))
                  : std::string()) +
             "; " + Counted(report.video.pictures, "picture", "pictures") + " in " +
             Counted(report.video.packets, "packet", "packets"));
  if (report.audio.packets > 0)
    line("Audio",
         AudioWords(report.audio) +
             (report.audio.format ? Format(", %u kbit/s", report.audio.format->bitRate / 1000) : std::string()) + "; " +
             Counted(report.audio.frames, "frame", "frames") + " in " +
             Counted(report.audio.packets, "packet", "packets"));
  if (report.otherPackets > 0)
    line("Other packets", std::to_string(report.otherPackets));
  line("Duration", report.duration ? DurationWords(*report.duration) : "no time stamps");
  // 90 ticks make a millisecond. An offset of 44 ticks rounds to 0 and reads as "start together";
  // 4500 ticks give "video starts 50 ms after audio". The sign picks the word, so the number is
  // printed without it.
  if (report.avOffset) {
    const long long ms = std::llround(static_cast<double>(*report.avOffset) / 90.0);
    line("Audio and video", ms == 0
                                ? "start together"
                                : Format("video starts %lld ms %s audio", std::llabs(ms), ms > 0 ? "after" : "before"));
  }
  if (report.clockWraps > 0)
    line("Clock", "passes 2^33 " + Counted(report.clockWraps, "time", "times"));
  // The string from Seconds is a temporary that lives until the whole call ends, so its c_str() is
  // still valid while Format reads it. The jump keeps its sign: -9000 ticks read as "-100 ms".
  for (const report::Gap& gap : report.gaps)
    line("Gap", Format("%s at byte %llu (%s): %+lld ms", gap.stream == report::StreamKind::Video ? "video" : "audio",
                       static_cast<unsigned long long>(gap.byte), Seconds(gap.time).c_str(),
                       std::llround(static_cast<double>(gap.jump) / 90.0)));
  // gapCount can exceed the gaps listed: 120 counted and 100 listed add "20 more".
  if (report.gapCount > report.gaps.size())
    line("Gaps", std::to_string(report.gapCount - report.gaps.size()) + " more");
  const report::Damage& damage = report.damage;
  // The same position serves two causes; the count of oversized packets decides which one is
  // named.
  if (damage.formatErrorAt)
    line("Damage", Format("%s at byte %llu; nothing after it is read",
                          damage.oversizedPackets > 0 ? "an oversized packet" : "no packet sync",
                          static_cast<unsigned long long>(*damage.formatErrorAt)));
  if (damage.truncatedTailBytes > 0)
    line("Damage", "last packet cut short by " + Counted(damage.truncatedTailBytes, "byte", "bytes"));
  if (damage.incompleteAudioPes > 0)
    line("Damage", Counted(damage.incompleteAudioPes, "incomplete audio PES packet", "incomplete audio PES packets") +
                       " (filled up with zeros)");
  if (damage.surplusAudioBytes > 0)
    line("Damage", Counted(damage.surplusAudioBytes, "surplus audio byte", "surplus audio bytes") + " (dropped)");
  const std::vector<std::string> mended = MendParts(mends);
  if (!mended.empty())
    line("Mended when converted to Matroska, MP4, MPEG-TS, DVD or video and audio apart", Joined(mended, ", "));
  // The three sources are separate, so each must be empty before the details may say that nothing
  // was found.
  if (!damage.Any() && report.gapCount == 0 && mended.empty())
    line("Damage", "none found");
  return text;
}

} // namespace

// Rounds to whole milliseconds before choosing the form, so 5399960 ticks (59999.56 ms) become
// 60000 and read as "0:01:00.000", not "60.000 s". Hours are not wrapped, while minutes and
// seconds are taken modulo 60.
std::string DurationWords(std::int64_t ticks) {
  const long long ms = std::llround(static_cast<double>(ticks) / 90.0);
  if (ms < 60000)
    return Format("%lld.%03lld s", ms / 1000, ms % 1000);
  return Format("%lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

RecordingFacts ReadRecordingFacts(const std::string& path) {
  RecordingFacts facts;
  // The check comes before the survey so that a stream is never opened for a full read and a file
  // of another kind is not analysed. These two cases return with details left empty.
  switch (CheckRecording(path)) {
  case RecordingCheck::NotPva:
    facts.state = RecordingFacts::State::NotPva;
    facts.line = "not a PVA recording";
    return facts;
  case RecordingCheck::Stream:
    // What a read takes from a FIFO is gone: the conversion reads it alone.
    facts.state = RecordingFacts::State::Unreadable;
    facts.line = "a stream, read as it converts";
    return facts;
  // An input that cannot be opened goes on to the survey as well, because the survey supplies the
  // system's reason for the line.
  case RecordingCheck::Unopened:
  case RecordingCheck::Recording: break;
  }
  try {
    const RecordingSurvey survey = SurveyRecording(path);
    if (survey.unopened) {
      facts.state = RecordingFacts::State::Unreadable;
      facts.line = std::string("cannot be opened: ") + std::strerror(survey.unopened->systemError);
      return facts;
    }
    // The state is still Read from its initializer here; damage changes the texts, not the state.
    facts.line = FactsLine(survey.report, survey.mends);
    facts.details = FactsDetails(path, survey.size, survey.report, survey.mends);
  } catch (const FileError& error) {
    // A read that fails partway ends here: the line gives the file layer's words, and no partial
    // report is shown.
    facts.state = RecordingFacts::State::Unreadable;
    facts.line = DescribeFileError(error);
  }
  return facts;
}

// Either half may be missing: a duration alone gives "4.010 s", mends alone start with "mended:",
// and with neither the text is empty.
std::string ReadyDetail(std::optional<std::int64_t> duration, const mending::MendTally& mends) {
  std::string text = duration ? DurationWords(*duration) : std::string();
  const std::vector<std::string> parts = MendParts(mends);
  if (parts.empty())
    return text;
  return (text.empty() ? "" : text + "; ") + "mended: " + Joined(parts, ", ");
}

} // namespace korvane::app
