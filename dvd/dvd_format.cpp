#include "dvd/dvd_format.h"

namespace korvane::dvd {
namespace {

using Reason = FormatRefusal::Reason;

bool IsRate(codec::FrameRate rate, std::uint32_t numerator, std::uint32_t denominator) {
  return std::uint64_t{rate.numerator} * denominator == std::uint64_t{numerator} * rate.denominator;
}

std::optional<Reason> CheckPicture(const codec::VideoFormat& video) {
  const bool small = video.width == 352 && (video.height == 288 || video.height == 240);
  if (!video.mpeg2 && !small)
    return Reason::Mpeg1Size;
  if (video.width != 720 && video.width != 704 && video.width != 352)
    return Reason::Width;
  const bool fullHeight = video.height == 576 || video.height == 480;
  if (!fullHeight && !small)
    return Reason::Height;
  const bool rateFits = Is625Lines(video) ? IsRate(video.frameRate, 25, 1) : IsRate(video.frameRate, 30000, 1001);
  if (!rateFits)
    return Reason::FrameRate;
  if (!video.mpeg2)
    return std::nullopt; // pel aspect ratios: the two sizes are shown 4:3
  if (video.aspectRatioInformation != kAspect4By3 && video.aspectRatioInformation != kAspect16By9)
    return Reason::Aspect;
  if (video.aspectRatioInformation == kAspect16By9 && video.width == 352)
    return Reason::WideAtNarrow;
  return std::nullopt;
}

std::optional<Reason> CheckAudio(const codec::AudioFrameHeader& audio) {
  if (audio.layer != 2)
    return Reason::AudioLayer;
  if (audio.sampleRate != 48000)
    return Reason::AudioSampleRate;
  return std::nullopt;
}

} // namespace

std::optional<FormatRefusal> CheckFormat(const streams::StreamSet& streams) {
  FormatRefusal refusal;
  if (streams.audio)
    refusal.audio = streams.audio->format;
  if (!streams.video)
    return refusal;
  refusal.video = streams.video->format;
  std::optional<Reason> reason = CheckPicture(refusal.video);
  if (!reason && refusal.video.bitRate && *refusal.video.bitRate > kLargestVideoBitRate)
    reason = Reason::VideoBitRate;
  if (!reason && streams.audio)
    reason = CheckAudio(streams.audio->format);
  if (!reason)
    return std::nullopt;
  refusal.reason = *reason;
  return refusal;
}

} // namespace korvane::dvd
