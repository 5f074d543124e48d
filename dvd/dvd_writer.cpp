#include "dvd/dvd_writer.h"

#include <algorithm>

#include "codec/video_header.h"
#include "dvd/navigation_pack.h"
#include "program_stream/program_stream_writer.h"

namespace korvane::dvd {
namespace {

using program_stream::StreamKind;

// A DVD VOBU begins with a sequence header, then the GOP's I-picture.
bool BeginsWithSequenceHeader(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == codec::kSequenceHeaderCode;
}

program_stream::MuxSettings DvdMuxSettings() {
  program_stream::MuxSettings settings;
  settings.muxRate = program_stream::kDvdMuxRate;
  settings.systemHeaderInFirstPack = false; // every navigation pack carries it
  return settings;
}

} // namespace

void DvdWriter::Begin(const streams::StreamSet& streams) {
  if (const std::optional<FormatRefusal> refusal = CheckFormat(streams))
    throw FormatRefused(*refusal);
  const codec::VideoFormat& video = streams.video->format;
  m_summary.lines625 = Is625Lines(video);
  m_summary.wide = video.mpeg2 && video.aspectRatioInformation == kAspect16By9;
  m_summary.hasAudio = streams.audio.has_value();
  m_framePeriod = codec::FramePeriodTicks(video.frameRate);
  m_multiplexer.emplace(m_sink, DvdMuxSettings(), static_cast<program_stream::SegmentStarts*>(this));
  m_multiplexer->AddStream(StreamKind::Video, {codec::kVideoStreamId, program_stream::kVideoBuffer});
  if (streams.audio)
    m_multiplexer->AddStream(StreamKind::Audio, {codec::kAudioStreamId, program_stream::kAudioBuffer});
}

void DvdWriter::WritePicture(const streams::Picture& picture) {
  // The first picture begins the first VOBU whatever it is: nothing of the
  // title may come before a navigation pack.
  const bool gopStart = m_firstPicture || (picture.key && BeginsWithSequenceHeader(picture.bytes));
  const bool vobuStart = gopStart && m_vobus.GopStarts(picture.pts, m_partBegins);
  if (vobuStart)
    m_chapters.VobuStarts(picture.pts);
  if (vobuStart && m_partBegins) {
    m_chapters.MarkAt(picture.pts);
    m_partBegins = false;
  }
  m_firstPicture = false;
  m_lastShown = std::max(m_lastShown.value_or(picture.pts), picture.pts + m_framePeriod);
  m_multiplexer->Push(StreamKind::Video, picture.bytes, picture.pts, picture.dts, vobuStart);
}

void DvdWriter::PartBegins(std::int64_t /*shownPts*/) { m_partBegins = true; }

void DvdWriter::WriteAudioFrame(const streams::AudioFrame& frame) {
  m_multiplexer->Push(StreamKind::Audio, frame.bytes, frame.pts, frame.pts);
}

void DvdWriter::End() {
  m_multiplexer->Finish();
  if (m_lastShown) {
    m_vobus.End(*m_lastShown);
    m_chapters.End(*m_lastShown);
  }
  m_summary.vobus = m_vobus.Count();
  m_summary.longVobus = m_vobus.LongerThanLongest();
  m_summary.longestVobu = m_vobus.Longest();
  m_summary.chapters = m_chapters.Chapters();
}

void DvdWriter::WriteSegmentStart(std::span<std::uint8_t, program_stream::kPackSize> pack, std::int64_t scr) {
  WriteNavigationPack(pack, scr, m_summary.hasAudio);
}

} // namespace korvane::dvd
