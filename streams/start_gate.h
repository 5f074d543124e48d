#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "streams/access_units.h"
#include "streams/audio_frame_cutter.h"
#include "streams/picture_sequencer.h"

namespace korvane::streams {

// Holds the first units back until the sink can be told which streams the
// output has, then passes everything on in the order it came.
//
// The streams are known when the video has made its clean start and the
// first audio frame has come. A recording may lack one of them: once more
// than kHoldBytes are held, or the input ends, the output begins with what
// has shown up, and units of a stream that came too late are left out.
//
// Audio starts with the first frame that overlaps the first picture shown:
// frames that end before it are left out.
class StartGate final : public PictureQueue, public AudioFrameQueue {
public:
  static constexpr std::size_t kHoldBytes = std::size_t{4} * 1024 * 1024;

  explicit StartGate(AccessUnitSink& sink) : m_sink(sink) {}

  void VideoStarts(const VideoStream& stream, std::int64_t firstShownPts) override;
  void TakePicture(const Picture& picture) override;
  void TakeAudioFrame(const AudioFrame& frame, const codec::AudioFrameHeader& header) override;
  // The input has ended: the sink is begun with what has shown up, and ended.
  void End();

  bool Begun() const { return m_begun; }
  const StreamSet& Streams() const { return m_streams; }
  // The first picture shown and the first audio frame handed on; none when
  // the output has no such unit.
  std::optional<std::int64_t> FirstShownPts() const { return m_firstPicturePts ? m_firstShownPts : std::nullopt; }
  std::optional<std::int64_t> FirstAudioPts() const { return m_firstAudioPts; }

private:
  struct Held {
    bool picture = false;
    std::size_t offset = 0; // of its bytes in m_heldBytes
    std::size_t size = 0;
    Picture pictureUnit;
    AudioFrame audioUnit;
  };

  void Hold(const Held& unit, std::span<const std::uint8_t> bytes);
  void BeginIfKnown(bool regardless);
  void PassPicture(const Picture& picture);
  void PassAudioFrame(const AudioFrame& frame);

  AccessUnitSink& m_sink;
  bool m_begun = false;
  StreamSet m_streams;
  std::vector<std::uint8_t> m_sequenceHeader;
  std::optional<std::int64_t> m_firstShownPts;
  std::optional<std::int64_t> m_firstPicturePts;
  std::optional<std::int64_t> m_firstAudioPts;

  std::vector<Held> m_held;
  std::vector<std::uint8_t> m_heldBytes;
};

} // namespace korvane::streams
