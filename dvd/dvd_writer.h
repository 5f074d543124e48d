#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dvd/dvd_format.h"
#include "dvd/vobu_plan.h"
#include "program_stream/pack_multiplexer.h"
#include "streams/access_units.h"

namespace korvane::dvd {

// What the DVD writer made, for the control file and the result line.
struct DvdSummary {
  bool lines625 = true;
  bool wide = false;
  bool hasAudio = false;
  std::uint64_t vobus = 0;
  std::uint64_t longVobus = 0;        // longer than 1.0 s: GOPs that long
  std::int64_t longestVobu = 0;       // ticks
  std::vector<std::int64_t> chapters; // ticks from the first VOBU's start
};

// A DVD-Video program stream (a VOB) written from the access units: 2048-byte
// packs at the mux rate 10.08 Mbit/s, a VOBU at GOP starts (vobu_plan.h), each
// VOBU's first pack the navigation pack and its I-picture beginning the next
// pack. Begin() throws FormatRefused, before anything is written, when the
// streams are not what DVD-Video takes.
class DvdWriter final : public streams::AccessUnitSink, private program_stream::SegmentStarts {
public:
  // chapterInterval: ticks between the chapter marks asked for, 0 for none
  // but the first.
  DvdWriter(program_stream::PackSink& sink, std::int64_t chapterInterval) : m_sink(sink), m_chapters(chapterInterval) {}

  void Begin(const streams::StreamSet& streams) override;
  void WritePicture(const streams::Picture& picture) override;
  void WriteAudioFrame(const streams::AudioFrame& frame) override;
  void End() override;
  // A chapter at each part of a cut output: the next group of pictures begins
  // a VOBU, however short the one before.
  void PartBegins(std::int64_t shownPts) override;

  // Complete once End() has come.
  const DvdSummary& Summary() const { return m_summary; }
  const program_stream::MuxStatistics* Statistics() const {
    return m_multiplexer ? &m_multiplexer->Statistics() : nullptr;
  }

private:
  void WriteSegmentStart(std::span<std::uint8_t, program_stream::kPackSize> pack, std::int64_t scr) override;

  program_stream::PackSink& m_sink;
  std::optional<program_stream::PackMultiplexer> m_multiplexer;
  VobuPlanner m_vobus;
  ChapterPicker m_chapters;
  std::int64_t m_framePeriod = 0;
  std::optional<std::int64_t> m_lastShown; // the latest end of a picture's display
  bool m_firstPicture = true;
  bool m_partBegins = false;
  DvdSummary m_summary;
};

} // namespace korvane::dvd
