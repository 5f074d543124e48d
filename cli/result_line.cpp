#include "cli/result_line.h"

#include "cli/mend_words.h"

#include <cstdio>
#include <system_error>

#include "cli/command_line.h"
#include "cli/cut_options.h"

namespace korvane::cli {
namespace {

using Result = ConversionFacts::Result;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string OutputName(const ConversionFacts& facts) {
  if (!facts.audioOutput.empty())
    return Quoted(facts.output) + " and " + Quoted(facts.audioOutput);
  return facts.output == kStandardStream ? "standard output" : Quoted(facts.output);
}

// --demux: where the audio begins against the video, in whole milliseconds,
// as authoring tools take it.
std::string AudioDelay(const ConversionFacts& facts) {
  if (!facts.audioDelay)
    return {};
  const std::int64_t ticks = *facts.audioDelay;
  const std::int64_t milliseconds = (ticks >= 0 ? ticks + 45 : ticks - 45) / 90;
  return "; audio delay " + std::to_string(milliseconds) + " ms";
}

std::string Decimal(double value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

std::string FrameRateWords(codec::FrameRate rate) {
  if (rate.denominator == 1)
    return std::to_string(rate.numerator);
  return Decimal(static_cast<double>(rate.numerator) / rate.denominator, 2);
}

std::string Size(const codec::VideoFormat& video) {
  return std::to_string(video.width) + "x" + std::to_string(video.height);
}

// What DVD-Video does not take, and what it would need.
std::string DescribeDvdRefusal(const DvdFacts& dvd) {
  using Reason = dvd::FormatRefusal::Reason;
  if (!dvd.refusal)
    return "the name " + Quoted(dvd.unfitName) +
           " cannot stand in dvdauthor's XML control file; choose another with -o";
  const codec::VideoFormat& video = dvd.refusal->video;
  switch (dvd.refusal->reason) {
  case Reason::NoVideo: return "holds no video, which a DVD-Video title needs";
  case Reason::Width: return Size(video) + " is not a DVD-Video size; DVD needs 720, 704 or 352 wide";
  case Reason::Height:
    return Size(video) + " is not a DVD-Video size; DVD needs 576 or 480 lines (288 or 240 at 352 wide)";
  case Reason::FrameRate:
    return std::to_string(video.height) + " lines at " + FrameRateWords(video.frameRate) +
           " fps are not DVD-Video; DVD needs 576 lines at 25 fps or 480 at 29.97";
  case Reason::Mpeg1Size:
    return "MPEG-1 video at " + Size(video) + " is not DVD-Video; DVD takes MPEG-1 video only at 352x288 or 352x240";
  case Reason::Aspect: return "aspect " + codec::AspectRatioText(video) + " is not DVD-Video; DVD needs 4:3 or 16:9";
  case Reason::WideAtNarrow:
    return "16:9 at " + Size(video) + " is not DVD-Video; DVD takes 16:9 only at 720 or 704 wide";
  case Reason::VideoBitRate:
    return "video at " + Decimal(static_cast<double>(video.bitRate.value_or(0)) / 1e6, 1) +
           " Mbit/s is not DVD-Video; DVD allows 9.8 Mbit/s at most";
  case Reason::AudioLayer: {
    static constexpr const char* kLayers[] = {"", "I", "II", "III"};
    const unsigned layer = dvd.refusal->audio ? dvd.refusal->audio->layer : 0;
    return std::string("MPEG audio Layer ") + kLayers[layer < 4 ? layer : 0] +
           " is not DVD-Video audio; DVD needs MPEG-1 Layer II at 48 kHz";
  }
  case Reason::AudioSampleRate: {
    const double kilohertz = dvd.refusal->audio ? dvd.refusal->audio->sampleRate / 1000.0 : 0;
    const bool whole = kilohertz == static_cast<double>(static_cast<int>(kilohertz));
    return "audio at " + Decimal(kilohertz, whole ? 0 : 1) + " kHz is not DVD-Video; DVD needs MPEG audio at 48 kHz";
  }
  }
  return "not DVD-Video";
}

// The DVD output's chapters, and VOBUs longer than DVD-Video wants where the
// recording's GOPs are that long.
std::string DvdNotes(const ConversionFacts& facts) {
  if (facts.dvd.chapters == 0)
    return {};
  std::string text = "; " + std::to_string(facts.dvd.chapters) + (facts.dvd.chapters == 1 ? " chapter" : " chapters");
  if (facts.dvd.longVobus > 0)
    text += "; warning: " + std::to_string(facts.dvd.longVobus) +
            (facts.dvd.longVobus == 1 ? " VOBU is" : " VOBUs are") + " longer than 1 s (GOPs of up to " +
            Decimal(static_cast<double>(facts.dvd.longestVobu) / 90000, 2) + " s)";
  return text;
}

std::string Bytes(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// A recording cut short: the end of the file fell inside a header, whose
// bytes cannot make a packet, or inside a payload, which was handed on.
std::string CutShortWarning(const InputEnd& end) {
  if (end.cutShortBytes == 0)
    return {};
  if (!end.tailHandedOn)
    return "; warning: cut short inside a packet header, its last " + Bytes(end.cutShortBytes) + " were left out";
  return "; warning: cut short inside its last packet, whose " + Bytes(end.cutShortBytes) +
         " were converted, none left out";
}

std::string Mended(const ConversionFacts& facts) {
  const std::string mends = DescribeMends(facts.mends);
  return mends.empty() ? mends : "; " + mends;
}

std::string DescribeFailure(const FileFailure& failure) {
  static constexpr const char* kVerbs[] = {"open", "read", "create", "write", "close", "rename the finished output to"};
  std::string text = std::string("cannot ") + kVerbs[static_cast<int>(failure.action)] + " ";
  if (failure.stream)
    text += failure.action == FileFailure::Action::Read ? "standard input" : "standard output";
  else
    text += Quoted(failure.file);
  if (!failure.reason.empty())
    text += ": " + failure.reason;
  else if (failure.systemError != 0)
    text += ": " + std::system_category().message(failure.systemError);
  return text;
}

std::string DescribeInterruption(const ConversionFacts& facts) {
  std::string text = "interrupted at byte " + std::to_string(facts.BytesRead());
  if (facts.partialOutput)
    return text + "; " + OutputName(facts) + " holds the stream up to there";
  if (facts.output == kStandardStream)
    return text;
  if (!facts.audioOutput.empty())
    return text + "; " + OutputName(facts) + " are left as they were";
  return text + "; " + OutputName(facts) + " is left as it was";
}

// "; kept 3 parts, 12:04.320": what the cuts left.
std::string KeptParts(const ConversionFacts& facts) {
  if (!facts.cut)
    return {};
  return "; kept " + std::to_string(facts.cut->parts) + (facts.cut->parts == 1 ? " part, " : " parts, ") +
         CutTimeText(facts.cut->length) + (facts.cut->length < 60 * cutting::kTicksPerSecond ? " s" : "");
}

std::string DescribeResult(const ConversionFacts& facts) {
  switch (facts.result) {
  case Result::Converted:
    return "converted to " + OutputName(facts) + KeptParts(facts) + AudioDelay(facts) + DvdNotes(facts) +
           CutShortWarning(facts.end) + Mended(facts);
  case Result::DamagedPacket:
    return "stopped at a damaged packet at byte " + std::to_string(facts.end.offset) + "; " + OutputName(facts) +
           (facts.audioOutput.empty() ? " holds" : " hold") + " everything before it" + KeptParts(facts) +
           AudioDelay(facts) + DvdNotes(facts) + "; --repair converts the rest";
  case Result::NoPackets: return "holds no PVA packets";
  case Result::NotPva: return "not a PVA recording";
  case Result::Failed: return DescribeFailure(facts.failure);
  case Result::NoMemory: return "not enough memory for the converter";
  case Result::NothingToWrite: return "holds no picture that can be decoded and no audio frame; no output made";
  case Result::NotForDvd: return DescribeDvdRefusal(facts.dvd) + "; no output made";
  case Result::Skipped: return "skipped: " + OutputName(facts) + " exists";
  case Result::Interrupted: return DescribeInterruption(facts);
  case Result::NothingKept:
    return "no group of pictures begins in the parts kept (each part keeps those whose I-picture lies in it); no "
           "output made";
  case Result::PartOutside:
    return "the part " + CutPartText(*facts.cut->outside) + " begins after the recording's end at " +
           CutTimeText(facts.cut->recordingLength) + "; no output made";
  }
  return {};
}

} // namespace

std::string ComposeResultLine(const ConversionFacts& facts) {
  std::string line = DisplayedInputName(facts.input) + ": " + DescribeResult(facts);
  const bool finished = facts.result == Result::Converted || facts.result == Result::DamagedPacket;
  if (finished && !facts.findings.empty())
    line += "; " + facts.findings;
  return line;
}

std::string ComposeMendLines(const ConversionFacts& facts) {
  const std::string name = DisplayedInputName(facts.input);
  std::string lines;
  for (const mending::Mend& mend : facts.mends.Records())
    lines += (lines.empty() ? "" : "\n") + name + ": mend: " + DescribeMend(mend);
  if (const std::uint64_t unlisted = facts.mends.Count() - facts.mends.Records().size(); unlisted > 0)
    lines += "\n" + name + ": mend: " + std::to_string(unlisted) + " more, not listed";
  return lines;
}

std::string DisplayedInputName(const std::string& input) { return input == kStandardStream ? "standard input" : input; }

void BatchTally::Add(const ConversionFacts& facts) {
  if (facts.result == Result::Converted)
    ++converted;
  else if (facts.result == Result::Skipped)
    ++skipped;
  else if (facts.result == Result::PartOutside)
    ++partsOutside, ++failed;
  else
    ++failed;
  bytes += facts.BytesRead();
}

std::string ComposeSummaryLine(const BatchTally& tally) {
  char time[32];
  std::snprintf(time, sizeof time, "%.1f s", tally.seconds);
  std::string line = "korvane-cli: " + std::to_string(tally.converted) + " converted, " + std::to_string(tally.failed) +
                     " failed, " + std::to_string(tally.skipped) + " skipped";
  if (tally.notStarted > 0)
    line += ", " + std::to_string(tally.notStarted) + " not started";
  return line + "; " + Bytes(tally.bytes) + " in " + time;
}

} // namespace korvane::cli
