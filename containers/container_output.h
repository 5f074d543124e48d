#pragma once

#include <optional>
#include <string>
#include <vector>

#include "containers/container_error.h"
#include "containers/container_format.h"
#include "containers/descriptor_io.h"
#include "runs/access_unit_run.h"

struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace korvane::containers {

// A Matroska, MP4 or MPEG-TS output, written by libavformat's muxer for it
// from the recording's pictures and audio frames, without re-encoding: MPEG
// video with its sequence header as codec set-up data, MPEG audio with the
// sampling frequency and channels of its first frame header; I-pictures
// marked as key frames (Matroska cues, MP4 sync samples, TS random access
// points). Time stamps go in as 90 kHz ticks; a time line that begins below
// zero is moved up as a whole by the muxer, so audio and video keep their
// offset. Both tracks carry the default flag, which players look at to pick
// the tracks to play. An MP4 has its index in front of the samples when
// fastStart is asked (media servers stream it before it has loaded), at the
// cost of reading the samples back once and writing them again. Throws
// FileError when the file fails, ContainerError when the muxer refuses.
class ContainerOutput final : public UnitOutput, private streams::AccessUnitSink {
public:
  ContainerOutput(ContainerFormat format, std::string path, bool fastStart, IoThreads ioThreads)
      : m_format(format), m_fastStart(fastStart), m_io(std::move(path), ioThreads) {}
  ~ContainerOutput() override;
  ContainerOutput(const ContainerOutput&) = delete;
  ContainerOutput& operator=(const ContainerOutput&) = delete;

  std::optional<FailedFile> Open() override;
  streams::AccessUnitSink& Sink() override { return *this; }
  void Close() override;
  void Remove() noexcept override;
  // Matroska and MPEG-TS keep the run's thread busy muxing; MP4's writing
  // thread, which also moves the samples behind the index, is busy enough.
  Reading InputReading() const override {
    return m_format == ContainerFormat::Mp4 ? Reading::OnCaller : Reading::Ahead;
  }
  bool WantsSinkThread() const override { return m_io.WritesRegularFile(); }

private:
  void Begin(const streams::StreamSet& streams) override;
  void WritePicture(const streams::Picture& picture) override;
  void WriteAudioFrame(const streams::AudioFrame& frame) override;
  void End() override;
  void PartBegins(std::int64_t shownPts) override;

  void AddChapters();
  void AddVideo(const streams::VideoStream& video);
  void AddAudio(const streams::AudioStream& audio);
  void Write(AVStream* stream, std::span<const std::uint8_t> bytes, std::int64_t pts, std::int64_t dts,
             std::int64_t duration, bool key);
  void Check(int result, const char* what);
  void Release() noexcept;

  ContainerFormat m_format;
  bool m_fastStart;
  DescriptorIo m_io;
  AVFormatContext* m_context = nullptr;
  AVPacket* m_packet = nullptr;
  AVStream* m_video = nullptr;
  AVStream* m_audio = nullptr;
  std::int64_t m_framePeriod = 0;             // ticks
  std::optional<std::int64_t> m_lastVideoDts; // in the stream's time base, as written
  std::optional<std::int64_t> m_lastAudioDts;
  bool m_headerWritten = false;
  std::vector<std::int64_t> m_partStarts; // ticks: the chapters of a cut Matroska or MP4
  std::int64_t m_latestEnd = 0;           // of any unit written, ticks
};

} // namespace korvane::containers
