#include "containers/mp4_index_size.h"

namespace korvane::containers {
namespace {

// libavformat's MP4 muxer closes a chunk before a sample that would take it
// to 1 MiB.
constexpr std::uint64_t kChunkLimit = std::uint64_t{1} << 20;
// stco holds 32-bit offsets; past them the muxer writes co64.
constexpr std::uint64_t kLargestNarrowOffset = 0xFFFFFFFF;

// Box bytes per table entry.
constexpr std::uint64_t kTimeToSampleEntry = 8;   // stts: sample_count, sample_delta
constexpr std::uint64_t kCompositionEntry = 8;    // ctts: sample_count, sample_offset
constexpr std::uint64_t kSyncSampleEntry = 4;     // stss: sample_number
constexpr std::uint64_t kSampleSizeEntry = 4;     // stsz: entry_size
constexpr std::uint64_t kSampleToChunkEntry = 12; // stsc: first_chunk, samples_per_chunk, sample_description_index
constexpr std::uint64_t kNarrowChunkOffset = 4;   // stco: chunk_offset
constexpr std::uint64_t kWideChunkOffset = 8;     // co64: chunk_offset

// Everything else: ftyp-independent boxes of the moov (mvhd, iods, two trak
// with tkhd, edts/elst, mdia, mdhd, hdlr, minf, vmhd/smhd, dinf, stsd and the
// table boxes' own headers, udta with the writing library's name) take under
// 2 KiB; allowed four times over.
constexpr std::uint64_t kFixedAllowance = std::uint64_t{8} * 1024;
// A chapter: its sample in the chapter track's tables (stts, stsz, stsc,
// stco) and its entry in the chapter list (chpl), besides its title.
constexpr std::uint64_t kChapterAllowance = 64;
constexpr std::uint64_t kChapterTrackAllowance = 1024;

} // namespace

void Mp4IndexSize::TrackTables::Add(std::int64_t dts, std::int64_t pts, std::uint32_t size, bool key, bool followsOwn) {
  if (m_samples == 0)
    m_firstSize = size;
  else if (size != m_firstSize)
    m_sizesDiffer = true;
  ++m_samples;
  if (key)
    ++m_keys;

  if (m_lastDts) {
    const std::int64_t delta = dts - *m_lastDts;
    if (!m_lastDelta || delta != *m_lastDelta)
      ++m_deltaRuns;
    m_lastDelta = delta;
  }
  m_lastDts = dts;

  const std::int64_t offset = pts - dts;
  if (offset != 0)
    m_anyOffset = true;
  if (!m_lastOffset || offset != *m_lastOffset)
    ++m_offsetRuns;
  m_lastOffset = offset;

  if (m_chunks == 0 || !followsOwn || m_chunkBytes + size >= kChunkLimit) {
    if (m_chunks != 0) {
      if (!m_closedChunkSamples || *m_closedChunkSamples != m_chunkSamples)
        ++m_chunkCountRuns;
      m_closedChunkSamples = m_chunkSamples;
    }
    ++m_chunks;
    m_chunkBytes = 0;
    m_chunkSamples = 0;
  }
  m_chunkBytes += size;
  ++m_chunkSamples;
}

std::uint64_t Mp4IndexSize::TrackTables::Bytes(bool wideOffsets) const {
  if (m_samples == 0)
    return 0;
  // The last sample's delta is its own duration: one run more at most.
  std::uint64_t bytes = (m_deltaRuns + 1) * kTimeToSampleEntry;
  if (m_anyOffset)
    bytes += m_offsetRuns * kCompositionEntry;
  if (m_keys < m_samples)
    bytes += m_keys * kSyncSampleEntry;
  if (m_sizesDiffer)
    bytes += m_samples * kSampleSizeEntry;
  const bool openChunkRuns = !m_closedChunkSamples || *m_closedChunkSamples != m_chunkSamples;
  bytes += (m_chunkCountRuns + (openChunkRuns ? 1 : 0)) * kSampleToChunkEntry;
  bytes += m_chunks * (wideOffsets ? kWideChunkOffset : kNarrowChunkOffset);
  return bytes;
}

void Mp4IndexSize::Add(Track track, std::int64_t dts, std::int64_t pts, std::uint32_t size, bool key) {
  TrackTables& tables = track == Track::Video ? m_video : m_audio;
  tables.Add(dts, pts, size, key, m_lastTrack == track);
  m_lastTrack = track;
  m_sampleBytes += size;
}

void Mp4IndexSize::AddChapter(std::size_t titleBytes) {
  ++m_chapters;
  m_titleBytes += titleBytes;
}

std::uint64_t Mp4IndexSize::TableBytes(std::uint64_t mdatEnd) const {
  const bool wide = mdatEnd > kLargestNarrowOffset;
  return m_video.Bytes(wide) + m_audio.Bytes(wide);
}

std::uint64_t Mp4IndexSize::OtherBytes() const {
  std::uint64_t bytes = kFixedAllowance + 2 * m_setUpBytes;
  if (m_chapters != 0)
    bytes += kChapterTrackAllowance + m_chapters * kChapterAllowance + 2 * m_titleBytes;
  return bytes;
}

} // namespace korvane::containers
