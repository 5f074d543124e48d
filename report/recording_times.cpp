// The report's figures: both streams' time stamps placed on one clock.

#include <algorithm>

#include "report/recording_analyzer.h"

namespace korvane::report {
namespace {

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// One stream's time stamps on the recording's clock.
struct StreamSpan {
  bool present = false;
  std::int64_t base = 0;     // where the stream's epoch lies on the clock
  std::int64_t earliest = 0; // earliest and latest time stamp
  std::int64_t latest = 0;
  std::int64_t end = 0;   // when its last picture or frame ends
  std::int64_t start = 0; // its earliest time stamp before its first jump
};

StreamSpan Place(const TimeStampTrack& track, std::int64_t base) {
  StreamSpan span;
  span.present = !track.Empty();
  span.base = base;
  span.earliest = base + track.Earliest();
  span.latest = base + track.Latest();
  span.end = span.latest;
  span.start = base + track.EarliestBeforeFirstJump();
  return span;
}

void AddGaps(RecordingReport& report, StreamKind stream, const TimeStampTrack& track, const StreamSpan& span,
             std::int64_t recordingStart) {
  for (const TimeStampJump& jump : track.Jumps())
    report.gaps.push_back({stream, jump.byte, span.base + jump.from - recordingStart, jump.step});
  report.gapCount += track.JumpCount();
}

} // namespace

RecordingReport RecordingAnalyzer::Report() const {
  RecordingReport report;
  report.video = {m_packets.video, m_videoStream.Format(), m_videoStream.Pictures(), std::nullopt};
  report.audio = {m_packets.audio, m_audioFrames.First(), m_audioFrames.Frames(), std::nullopt};
  report.otherPackets = m_packets.other;
  report.damage = m_damage;
  const codec::AudioPesTracker& audioPes = m_plainEnd ? *m_plainEnd : m_audioPes;
  report.damage.incompleteAudioPes = audioPes.IncompletePes();
  report.damage.surplusAudioBytes = audioPes.SurplusBytes();

  // The clock counts from the audio's first PTS; the video's first lies the
  // shorter way round from it.
  const std::int64_t audioBase = m_audioTimes.Epoch();
  const std::int64_t videoBase =
      m_audioTimes.Empty() ? m_videoTimes.Epoch() : audioBase + Signed33(m_videoTimes.Epoch() - audioBase);
  StreamSpan video = Place(m_videoTimes, videoBase);
  StreamSpan audio = Place(m_audioTimes, audioBase);
  // The latest picture is shown for a frame period; the audio frames behind
  // the last audio PTS play on after it.
  if (const auto& format = report.video.format)
    video.end += FramePeriodTicks(format->frameRate);
  if (const auto& frame = report.audio.format) {
    const auto behindLastPts = static_cast<std::int64_t>(m_audioFrames.FramesSinceMark() * frame->samplesPerFrame *
                                                         kTicksPerSecond / frame->sampleRate);
    audio.end = std::max(audio.end, audioBase + m_audioTimes.Last() + behindLastPts);
  }
  if (!video.present && !audio.present)
    return report;

  const StreamSpan& either = video.present ? video : audio;
  std::int64_t earliest = either.earliest, latest = either.latest, end = either.end;
  for (const StreamSpan* span : {&video, &audio}) {
    if (!span->present)
      continue;
    earliest = std::min(earliest, span->earliest);
    latest = std::max(latest, span->latest);
    end = std::max(end, span->end);
  }
  report.duration = end - earliest;
  report.clockWraps = static_cast<std::uint64_t>(FloorDiv(latest, kClockModulus) - FloorDiv(earliest, kClockModulus));
  if (video.present)
    report.video.startPts = Wrap33(video.start);
  if (audio.present)
    report.audio.startPts = Wrap33(audio.start);
  if (video.present && audio.present)
    report.avOffset = video.start - audio.start;

  AddGaps(report, StreamKind::Video, m_videoTimes, video, earliest);
  AddGaps(report, StreamKind::Audio, m_audioTimes, audio, earliest);
  std::stable_sort(report.gaps.begin(), report.gaps.end(), [](const Gap& a, const Gap& b) { return a.byte < b.byte; });
  return report;
}

} // namespace korvane::report
