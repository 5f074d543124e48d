#pragma once

#include <optional>
#include <string>
#include <vector>

#include "containers/container_error.h"
#include "containers/container_format.h"
#include "containers/descriptor_io.h"
#include "containers/mp4_index_size.h"
#include "platform/mapped_allocator.h"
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
// fastStart is asked (media servers stream it before it has loaded): in room
// reserved for it where the recording's size is known (mp4_index_room.h),
// and otherwise, or where the recording outgrew the room, by reading the
// samples back once and writing them again behind the index. Throws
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
  // Matroska and MPEG-TS keep the run's thread busy muxing; MP4 measured no
  // faster reading ahead on two cores (on more, the sink thread reads ahead).
  Reading InputReading() const override {
    return m_format == ContainerFormat::Mp4 ? Reading::OnCaller : Reading::Ahead;
  }
  bool WantsSinkThread() const override { return m_io.WritesRegularFile(); }
  void ExpectInput(std::uint64_t bytes) override { m_recordingBytes = bytes; }

  // How an MP4's index came in front of its samples.
  enum class IndexPlacement {
    None,     // not asked, or not an MP4
    InRoom,   // in the room reserved for it
    MovedOut, // the samples moved behind it at the end
  };
  IndexPlacement Placement() const { return m_placement; }
  // The room reserved for the index, and the most the index could take as
  // counted at the end; 0 where no room was reserved.
  std::uint64_t IndexRoom() const { return m_indexRoom; }
  std::uint64_t IndexBound() const { return m_indexBound; }

private:
  void Begin(const streams::StreamSet& streams) override;
  void WritePicture(const streams::Picture& picture) override;
  void WriteAudioFrame(const streams::AudioFrame& frame) override;
  void End() override;
  void PartBegins(std::int64_t shownPts) override;

  void AddChapters();
  void AddVideo(const streams::VideoStream& video);
  void AddAudio(const streams::AudioStream& audio);
  void WriteHeader(std::uint64_t indexRoom);
  Mp4IndexSize EmptyIndex() const;
  Mp4IndexSize::Track TrackOf(const AVStream* stream) const;
  void Submit(AVStream* stream, std::span<const std::uint8_t> bytes, std::int64_t pts, std::int64_t dts,
              std::int64_t duration, bool key);
  void Hold(AVStream* stream, std::span<const std::uint8_t> bytes, std::int64_t pts, std::int64_t dts,
            std::int64_t duration, bool key);
  void WriteHeld();
  void MoveSamplesOutInstead();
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
  std::vector<std::int64_t> m_partStarts; // ticks: the chapters of a cut Matroska or MP4
  std::int64_t m_latestEnd = 0;           // of any unit written, ticks

  // An MP4's index in room of its own: the samples held until the room is
  // sized, and the index's size counted as they are written.
  struct HeldSample {
    AVStream* stream;
    std::size_t offset; // into m_heldBytes
    std::size_t size;
    std::int64_t pts, dts, duration;
    bool key;
  };
  std::uint64_t m_recordingBytes = 0; // 0: not known
  bool m_holding = false;
  std::vector<std::uint8_t, MappedAllocator<std::uint8_t>> m_heldBytes;
  std::vector<HeldSample, MappedAllocator<HeldSample>> m_held;
  Mp4IndexSize m_heldIndex; // of the held samples, in ticks
  std::optional<Mp4IndexSize> m_index;
  std::uint64_t m_indexRoom = 0;
  std::uint64_t m_indexBound = 0;
  std::int64_t m_indexRoomStart = 0;
  IndexPlacement m_placement = IndexPlacement::None;
};

} // namespace korvane::containers
