#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "streams/access_units.h"

namespace korvane::streams {

// Passes the access units on unchanged and measures the time they span: from
// the earliest time shown to the end of the latest picture or audio frame.
// Put behind the mending, it tells how long the mended recording plays, which
// the raw time stamps do not where a clock jump was closed.
class SpanMeter final : public AccessUnitSink {
public:
  explicit SpanMeter(AccessUnitSink& next) : m_next(next) {}

  void Begin(const StreamSet& streams) override {
    if (streams.video)
      m_framePeriod = FramePeriodTicks(streams.video->format.frameRate);
    m_next.Begin(streams);
  }
  void WritePicture(const Picture& picture) override {
    Take(picture.pts, picture.pts + m_framePeriod);
    m_next.WritePicture(picture);
  }
  void WriteAudioFrame(const AudioFrame& frame) override {
    Take(frame.pts, frame.pts + frame.duration);
    m_next.WriteAudioFrame(frame);
  }
  void End() override { m_next.End(); }
  void PartBegins(std::int64_t shownPts) override { m_next.PartBegins(shownPts); }

  // Ticks from the first unit's time to the last one's end; none before a unit.
  std::optional<std::int64_t> Span() const {
    if (!m_seen)
      return std::nullopt;
    return m_end - m_start;
  }

private:
  void Take(std::int64_t start, std::int64_t end) {
    m_start = m_seen ? std::min(m_start, start) : start;
    m_end = m_seen ? std::max(m_end, end) : end;
    m_seen = true;
  }

  AccessUnitSink& m_next;
  std::int64_t m_framePeriod = 0;
  bool m_seen = false;
  std::int64_t m_start = 0;
  std::int64_t m_end = 0;
};

} // namespace korvane::streams
