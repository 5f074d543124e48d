#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codec/program_stream_headers.h"
#include "program_stream/buffer_model.h"
#include "program_stream/pack_sink.h"
#include "program_stream/unit_queue.h"

namespace korvane::program_stream {

enum class StreamKind : std::uint8_t { Video, Audio };

// One elementary stream of the program stream and its P-STD buffer.
struct MuxStream {
  std::uint8_t streamId = codec::kVideoStreamId;
  codec::PstdBuffer pstdBuffer; // P-STD_buffer_scale and P-STD_buffer_size, as written

  std::size_t BufferBytes() const { return std::size_t{pstdBuffer.size} * (pstdBuffer.scale ? 1024u : 128u); }
};

struct MuxSettings {
  std::uint32_t muxRate = 10'080'000; // bit/s; program_mux_rate is this in units of 50 bytes/s
  // Ticks from the first pack's SCR to the first unit's decoding time: the
  // time the first picture takes to arrive.
  std::int64_t startDelay = 22'500;
  // The most ticks a pack may come before the decoding time of the unit it
  // begins with: the SCR of every pack is at most this far below that DTS.
  std::int64_t largestLead = 90'000;
  // Units held back to interleave the streams by time, all streams together:
  // past this the packs are written with what has come.
  std::size_t lookAheadBytes = std::size_t{4} * 1024 * 1024;
  // A system header behind the first pack header (a DVD carries it in every
  // navigation pack instead).
  bool systemHeaderInFirstPack = true;
};

// Writes the pack that goes in front of a segment's first unit: a DVD
// navigation pack.
class SegmentStarts {
public:
  virtual ~SegmentStarts() = default;
  // Fills the whole pack, whose SCR is scr.
  virtual void WriteSegmentStart(std::span<std::uint8_t, kPackSize> pack, std::int64_t scr) = 0;
};

// What the multiplexer has done; for tests and reports.
struct MuxStatistics {
  std::uint64_t packs = 0;
  std::uint64_t segments = 0;
  std::int64_t largestLead = 0;         // DTS of a pack's first unit minus the pack's SCR, at most
  std::uint64_t lateUnits = 0;          // units whose last byte arrived after their decoding time
  std::uint64_t overfullPacks = 0;      // packs written into a full buffer: a unit larger than the buffer
  std::size_t mostHeldBytes = 0;        // look-ahead at its largest
  std::array<std::size_t, 2> fullest{}; // each buffer at its fullest
};

// Interleaves the access units of a video and an audio stream into a program
// stream of 2048-byte packs: each pack a pack header and one PES packet, and a
// padding packet (or PES header stuffing) where the payload does not fill it.
//
// Time: the units' times are on the time line of the access units; the
// output's clock is that line moved so that the earliest first unit is
// decoded startDelay after the first SCR, which is 0. Packs follow one
// another at the mux rate, and the SCR jumps ahead where nothing may be sent
// yet: when every stream's buffer is full, or when the next unit's decoding
// time lies more than largestLead ahead.
//
// Choice: the stream whose next byte is decoded first goes next, if its
// buffer has room for a pack; a stream may not be overtaken by one decoded
// later while its next units are still to come (units arrive in the
// recording's interleaving), so they wait in a look-ahead of at most
// lookAheadBytes.
//
// Time stamps: a PES packet carries the PTS (and DTS, where it differs) of the
// first unit that begins in it; the first PES packet of each stream in a
// segment carries the P-STD_buffer fields.
class PackMultiplexer {
public:
  PackMultiplexer(PackSink& sink, const MuxSettings& settings, SegmentStarts* segments = nullptr);

  // Before the first unit; a stream not added has no units.
  void AddStream(StreamKind kind, const MuxStream& stream);
  // A unit in decode order; startsSegment puts a segment start before it.
  void Push(StreamKind kind, std::span<const std::uint8_t> bytes, std::int64_t pts, std::int64_t dts,
            bool startsSegment = false);
  // Writes every unit left, and the MPEG_program_end_code in a last pack.
  void Finish();

  // Added to the time line's ticks to give the output's clock; known from
  // the first pack on.
  std::optional<std::int64_t> ClockOffset() const { return m_clockOffset; }
  const MuxStatistics& Statistics() const { return m_statistics; }
  // Ticks from one pack to the next at the mux rate, rounded up.
  std::int64_t PackTicks() const { return m_packTicks; }

private:
  struct Stream {
    bool present = false;
    MuxStream settings;
    UnitQueue queue;
    BufferModel buffer{0};
    std::optional<std::int64_t> lastDts; // of the units pushed, on the time line
    bool pstdWritten = false;            // in this segment
  };
  enum class Step { Write, Wait, Advance };
  struct Decision {
    Step step = Step::Wait;
    StreamKind kind = StreamKind::Video;
    std::int64_t until = 0; // Advance: the SCR to move to
  };

  void Drain(bool ending);
  Decision Decide(bool ending);
  bool FillsPack(const Stream& stream) const;
  void FixClock();
  void WriteSegmentStart();
  void WritePack(StreamKind kind);
  std::size_t PackPayloadRoom(const Stream& stream) const;
  std::size_t HeldBytes() const;
  Stream& StreamOf(StreamKind kind) { return m_streams[static_cast<std::size_t>(kind)]; }
  std::int64_t OnClock(std::int64_t time) const { return time + *m_clockOffset; }

  PackSink& m_sink;
  MuxSettings m_settings;
  SegmentStarts* m_segments;
  std::array<Stream, 2> m_streams;
  std::optional<std::int64_t> m_clockOffset;
  std::int64_t m_scr = 0;
  std::int64_t m_packTicks;
  bool m_firstPack = true;
  std::array<std::uint8_t, kPackSize> m_pack{};
  MuxStatistics m_statistics;
};

} // namespace korvane::program_stream
