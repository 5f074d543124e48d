#pragma once

#include <cstdint>
#include <optional>

namespace korvane::containers {

// How many bytes an MP4's index (its moov box) will take at most, counted as
// the samples are handed to libavformat's MP4 muxer, which builds the sample
// tables of each track (ISO/IEC 14496-12 stbl) the way it lays the samples
// into the mdat box:
//   stts  a run of equal decoding-time deltas per entry,
//   ctts  a run of equal composition offsets (pts - dts) per entry, where any
//         sample has one,
//   stss  a sync sample per entry, unless every sample is one,
//   stsz  a size per sample, unless all sizes are equal,
//   stsc  an entry where a chunk's sample count differs from the chunk's before,
//   stco  a chunk offset per chunk (co64 past 4 GiB); a chunk is a run of one
//         track's samples next to each other in the mdat, under 1 MiB.
// The rest of the moov (track and media headers, the sample description with
// the codec set-up data, the chapters) is taken with a generous allowance, so
// that the count is never below what the muxer writes: room reserved for that
// many bytes in front of the samples holds the index.
class Mp4IndexSize {
public:
  enum class Track { Video, Audio };

  // A sample of track, in the muxer's time base for the track, as the muxer
  // is given it; samples reach the mdat in the order they are added.
  void Add(Track track, std::int64_t dts, std::int64_t pts, std::uint32_t size, bool key);
  // A chapter, with the bytes of its title.
  void AddChapter(std::size_t titleBytes);
  // Bytes of codec set-up data in the sample descriptions (the video's
  // sequence header).
  void AddSetUpData(std::size_t bytes) { m_setUpBytes += bytes; }

  // The moov box's size at most, where the last chunk would end at
  // mdatEnd bytes into the file: the sample tables' part, which grows with
  // the samples, and the rest.
  std::uint64_t Bytes(std::uint64_t mdatEnd) const { return TableBytes(mdatEnd) + OtherBytes(); }
  std::uint64_t TableBytes(std::uint64_t mdatEnd) const;
  std::uint64_t OtherBytes() const;
  // Bytes of sample data added.
  std::uint64_t SampleBytes() const { return m_sampleBytes; }

private:
  class TrackTables {
  public:
    // followsOwn: the sample before it in the mdat is this track's.
    void Add(std::int64_t dts, std::int64_t pts, std::uint32_t size, bool key, bool followsOwn);
    std::uint64_t Bytes(bool wideOffsets) const;

  private:
    std::uint64_t m_samples = 0;
    std::uint64_t m_keys = 0;
    std::uint32_t m_firstSize = 0;
    bool m_sizesDiffer = false;
    std::optional<std::int64_t> m_lastDts;
    std::optional<std::int64_t> m_lastDelta;
    std::uint64_t m_deltaRuns = 0;
    std::optional<std::int64_t> m_lastOffset;
    std::uint64_t m_offsetRuns = 0;
    bool m_anyOffset = false;
    std::uint64_t m_chunks = 0;
    std::uint64_t m_chunkBytes = 0;
    std::uint64_t m_chunkSamples = 0;
    std::optional<std::uint64_t> m_closedChunkSamples; // of the chunk before the open one
    std::uint64_t m_chunkCountRuns = 0;                // among the chunks before the open one
  };

  TrackTables m_video;
  TrackTables m_audio;
  std::optional<Track> m_lastTrack;
  std::uint64_t m_sampleBytes = 0;
  std::uint64_t m_chapters = 0;
  std::uint64_t m_titleBytes = 0;
  std::uint64_t m_setUpBytes = 0;
};

} // namespace korvane::containers
