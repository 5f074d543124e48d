/*
 * Builds the JSON form of a recording's report and of the list of key picture times. ReportJson
 * puts the object together from one helper per section: the streams, the gaps, the damage and the
 * mends, where MendsJson adds sums per stream and then each kept mend through MendJson. What is
 * not known becomes null instead of being left out, so a script finds the same top-level keys for
 * each recording. The ordered JSON type keeps keys in the order they are assigned, so moving a
 * line here moves the field in the output.
 */
#include "cli/report_json.h"

#include <cmath>

#include "cli/mend_words.h"
#include "report/time_stamp_track.h"
#include "timeline/time_base.h"

namespace korvane::cli {
namespace {

using nlohmann::ordered_json;

// Seconds, to the microsecond as ffprobe gives them.
double Seconds(std::int64_t ticks) {
  // Rounded as a whole number of microseconds, then scaled back: 3003 ticks become 0.033367.
  return std::round(static_cast<double>(ticks) * 1e6 / report::kTicksPerSecond) / 1e6;
}
// 90 ticks make a millisecond. Halves round away from zero, so 45 ticks give 1 and -45 give -1.
long long Milliseconds(std::int64_t ticks) { return std::llround(static_cast<double>(ticks) / 90.0); }

// Keeps a missing value apart from a real 0, which a script could not tell from it otherwise.
template <typename T>
ordered_json OrNull(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

// Null as a whole means the recording has no video packets. With packets but no format found, the
// object is there, its format fields are null and the pictures are still counted.
ordered_json VideoJson(const report::VideoReport& video) {
  if (video.packets == 0)
    return nullptr;
  ordered_json json;
  const auto& format = video.format;
  // The value is wrapped explicitly so that both arms of the conditional have a common type with
  // nullptr; the same goes for the fields below.
  json["codec"] = format ? ordered_json(codec::VideoCodecName(*format)) : nullptr;
  json["width"] = format ? ordered_json(format->width) : nullptr;
  json["height"] = format ? ordered_json(format->height) : nullptr;
  const std::string aspect = format ? codec::AspectRatioText(*format) : "";
  json["aspect"] = aspect.empty() ? ordered_json(nullptr) : ordered_json(aspect);
  json["frame_rate"] = format ? ordered_json(codec::FrameRateText(format->frameRate)) : nullptr;
  // Two things can be missing here: the format itself, or the bit rate within a format that was
  // found.
  json["bit_rate"] = format ? OrNull(format->bitRate) : nullptr;
  json["pictures"] = video.pictures;
  // Left in ticks, unlike the duration, which ReportJson turns into seconds.
  json["start_pts"] = OrNull(video.startPts);
  return json;
}

// Follows the same rule as VideoJson: null without packets, null format fields when no frame gave
// a format.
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
  // Made an array at once, since a default JSON value with nothing pushed to it would be written
  // as null and not as [].
  ordered_json gaps = ordered_json::array();
  // The report may keep fewer gaps than it counted; ReportJson gives the full number as gap_count.
  // Each list of pairs becomes one object, its time rounded to milliseconds: 3003 ticks give
  // 0.033.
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

// These words are part of the output scripts read, so they stay as they are even if an enumerator
// is renamed; PicturesDropped already differs from its "pictures_left_out".
const char* KindName(mending::Mend::Kind kind) {
  using Kind = mending::Mend::Kind;
  switch (kind) {
  case Kind::BytesSkipped: return "bytes_skipped";
  case Kind::PacketsLost: return "packets_lost";
  case Kind::PacketRepeated: return "packet_repeated";
  case Kind::AudioFilled: return "audio_filled";
  case Kind::AudioLeftOut: return "audio_left_out";
  case Kind::VideoGap: return "video_gap";
  case Kind::VideoFilled: return "video_filled";
  case Kind::ClockJump: return "clock_jump";
  case Kind::NewClock: return "new_clock";
  case Kind::PicturesDropped: return "pictures_left_out";
  case Kind::PictureDamaged: return "picture_damaged";
  case Kind::AudioFrameBroken: return "audio_frame_broken";
  }
  // Reached only by a value that is none of the kinds above.
  return "";
}

const char* StreamName(mending::MendStream stream) {
  switch (stream) {
  case mending::MendStream::Video: return "video";
  case mending::MendStream::Audio: return "audio";
  case mending::MendStream::Both: break;
  }
  return "both";
}

// Seconds from the output's start, where the time line's origin puts the
// first audio frame.
double FromStart(std::int64_t time) { return Seconds(time - timeline::TimeBase::kOriginLead); }

// One mend: where in the input (bytes) or on the output's time line (seconds
// from its start), and how much, by its kind.
ordered_json MendJson(const mending::Mend& mend) {
  using Kind = mending::Mend::Kind;
  ordered_json json;
  json["kind"] = KindName(mend.kind);
  json["stream"] = StreamName(mend.stream);
  // The unit of amount depends on the kind: bytes for a skipped stretch, packets for lost or
  // repeated ones, ticks for clock steps and gaps. A new kind needs a case here and in KindName,
  // or its mend is written without place or size.
  switch (mend.kind) {
  case Kind::BytesSkipped:
    json["byte"] = mend.byte;
    json["bytes"] = mend.amount;
    break;
  case Kind::PacketsLost:
  case Kind::PacketRepeated:
    json["byte"] = mend.byte;
    json["packets"] = mend.amount;
    break;
  case Kind::ClockJump:
  case Kind::NewClock:
    json["time"] = FromStart(mend.time);
    json["step"] = Seconds(mend.amount);
    break;
  case Kind::AudioFilled:
  case Kind::VideoGap:
  case Kind::VideoFilled:
    json["time"] = FromStart(mend.time);
    json["seconds"] = Seconds(mend.amount);
    json["frames"] = mend.frames;
    break;
  case Kind::AudioLeftOut:
  case Kind::PicturesDropped:
  case Kind::PictureDamaged:
  case Kind::AudioFrameBroken:
    json["time"] = FromStart(mend.time);
    json["frames"] = mend.frames;
    break;
  }
  // The same sentence the readable report prints, so the two can be matched.
  json["text"] = DescribeMend(mend);
  return json;
}

// The flag picks the counts that fit the stream. Those of the other stream are left out, not
// written as 0.
ordered_json StreamMendsJson(const mending::MendTally::Sums& sums, bool video) {
  ordered_json json;
  json["packets_lost"] = sums.packetsLost;
  json["packets_repeated"] = sums.packetsRepeated;
  json["gaps"] = sums.gaps;
  // Converted once from the summed ticks, so the rounding of single gaps does not add up.
  json["gap_seconds"] = Seconds(sums.gapTicks);
  if (video) {
    json["pictures_damaged"] = sums.picturesDamaged;
    json["pictures_left_out"] = sums.picturesLeftOut;
  } else {
    json["silent_frames"] = sums.silentFrames;
    json["broken_frames"] = sums.framesBroken;
    json["frames_left_out"] = sums.framesLeftOut;
  }
  return json;
}

// What the mending outputs find and mend, summed, and each mend in the order
// found (the first MendTally::kMaxKept of them).
ordered_json MendsJson(const mending::MendTally& mends) {
  // Skipped bytes and clock jumps are tallied for both streams together, so they stand beside the
  // video and audio sums, not in them.
  const auto& both = mends.Of(mending::MendStream::Both);
  ordered_json json;
  json["bytes_skipped"] = both.bytesSkipped;
  json["damaged_stretches"] = both.skippedStretches;
  json["clock_jumps"] = both.clockJumps;
  json["video"] = StreamMendsJson(mends.Of(mending::MendStream::Video), true);
  json["audio"] = StreamMendsJson(mends.Of(mending::MendStream::Audio), false);
  json["count"] = mends.Count();
  ordered_json list = ordered_json::array();
  for (const mending::Mend& mend : mends.Records())
    list.push_back(MendJson(mend));
  json["list"] = std::move(list);
  // Tells a script that the list is shorter than count says.
  json["list_cut"] = mends.RecordsCut();
  return json;
}

} // namespace

// No key pictures give an empty array, not null.
ordered_json KeyPicturesJson(const std::vector<std::int64_t>& ticks) {
  ordered_json times = ordered_json::array();
  for (const std::int64_t time : ticks)
    times.push_back(Seconds(time));
  return times;
}

ordered_json ReportJson(const std::string& file, std::uint64_t size, const report::RecordingReport& report,
                        const mending::MendTally& mends) {
  ordered_json json;
  json["file"] = file;
  json["size"] = size;
  // The packet counts are given even when they are 0 and the stream's own section is null.
  json["packets"] = {{"video", report.video.packets}, {"audio", report.audio.packets}, {"other", report.otherPackets}};
  json["video"] = VideoJson(report.video);
  json["audio"] = AudioJson(report.audio);
  // Null when no duration could be told, so that it does not read as an empty recording.
  json["duration"] = report.duration ? ordered_json(Seconds(*report.duration)) : nullptr;
  // Positive when the video starts after the audio, negative when it starts before.
  json["av_offset_ms"] = report.avOffset ? ordered_json(Milliseconds(*report.avOffset)) : nullptr;
  json["clock_wraps"] = report.clockWraps;
  json["gaps"] = GapsJson(report);
  json["gap_count"] = report.gapCount;
  json["damage"] = DamageJson(report.damage);
  json["mends"] = MendsJson(mends);
  return json;
}

} // namespace korvane::cli
