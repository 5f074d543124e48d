#include "program_stream/pack_multiplexer.h"

#include <algorithm>
#include <limits>

namespace korvane::program_stream {
namespace {

constexpr std::int64_t kClockRate = 90'000;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t kStreamCount = 2;

constexpr std::array<StreamKind, kStreamCount> kKinds{StreamKind::Video, StreamKind::Audio};

// The system header of a program stream with the streams given: its bounds
// are the mux rate and the stream counts, and it lists each stream's buffer.
std::size_t WriteStreamsSystemHeader(std::uint8_t* dest, std::uint32_t muxRate,
                                     std::span<const codec::SystemHeaderStream> streams, std::uint8_t audioCount,
                                     std::uint8_t videoCount) {
  codec::SystemHeaderFields fields;
  fields.rateBound = codec::ProgramMuxRate(muxRate);
  fields.audioBound = audioCount;
  fields.videoBound = videoCount;
  fields.streams = streams;
  return codec::WriteSystemHeader(dest, fields);
}

} // namespace

PackMultiplexer::PackMultiplexer(PackSink& sink, const MuxSettings& settings, SegmentStarts* segments)
    : m_sink(sink), m_settings(settings), m_segments(segments),
      m_packTicks((static_cast<std::int64_t>(kPackSize) * 8 * kClockRate + settings.muxRate - 1) / settings.muxRate) {}

void PackMultiplexer::AddStream(StreamKind kind, const MuxStream& stream) {
  Stream& added = StreamOf(kind);
  added.present = true;
  added.settings = stream;
  added.buffer = BufferModel(stream.BufferBytes());
}

void PackMultiplexer::Push(StreamKind kind, std::span<const std::uint8_t> bytes, std::int64_t pts, std::int64_t dts,
                           bool startsSegment) {
  Stream& stream = StreamOf(kind);
  if (!stream.present || bytes.empty())
    return;
  // Decoding order is the order of the buffer: a time stamp that steps back
  // (a damaged clock) leaves with the unit before it.
  const std::int64_t decoding = stream.lastDts ? std::max(dts, *stream.lastDts) : dts;
  stream.lastDts = decoding;
  stream.queue.Push(bytes, pts, decoding, startsSegment);
  m_statistics.mostHeldBytes = std::max(m_statistics.mostHeldBytes, HeldBytes());
  Drain(false);
}

void PackMultiplexer::Finish() {
  Drain(true);
  if (m_firstPack)
    return; // nothing was written: no stream, no end code
  // The end code closes the last pack, so that the file stays whole sectors.
  std::size_t at = codec::WritePackHeader(m_pack.data(), m_scr, m_settings.muxRate, 0);
  const auto padding = static_cast<std::uint16_t>(kPackSize - at - codec::kStartCodeSize);
  at += codec::WritePaddingPacket(m_pack.data() + at, padding);
  codec::WriteStartCode(m_pack.data() + at, codec::kProgramEndCode);
  m_sink.WritePack(PackBytes(m_pack));
  ++m_statistics.packs;
}

std::size_t PackMultiplexer::HeldBytes() const {
  std::size_t held = 0;
  for (const Stream& stream : m_streams)
    held += stream.queue.PendingBytes();
  return held;
}

void PackMultiplexer::Drain(bool ending) {
  for (;;) {
    const Decision decision = Decide(ending);
    if (decision.step == Step::Wait)
      return;
    if (decision.step == Step::Advance) {
      m_scr = std::max(m_scr, decision.until);
      continue;
    }
    WritePack(decision.kind);
  }
}

// What goes next: a pack of the stream decoded first whose buffer has room
// and whose time has come; else a later SCR, when a buffer frees room or a
// unit's time comes; or nothing until more units come.
PackMultiplexer::Decision PackMultiplexer::Decide(bool ending) {
  const bool pressed = ending || HeldBytes() > m_settings.lookAheadBytes;
  struct Ready {
    StreamKind kind;
    std::int64_t decoding;
  };
  std::array<Ready, kStreamCount> ready{};
  std::size_t readyCount = 0;
  std::int64_t waitBelow = kNever; // a stream whose next unit may be decoded before this has not sent it
  for (const StreamKind kind : kKinds) {
    const Stream& stream = StreamOf(kind);
    if (!stream.present)
      continue;
    if (stream.queue.Empty()) {
      if (!pressed)
        waitBelow = std::min(waitBelow, stream.lastDts.value_or(std::numeric_limits<std::int64_t>::min()));
      continue;
    }
    const std::int64_t decoding = stream.queue.Unit(0).dts;
    if (!pressed && !FillsPack(stream)) {
      waitBelow = std::min(waitBelow, decoding);
      continue;
    }
    ready[readyCount++] = {kind, decoding};
  }
  if (readyCount == 0)
    return {};
  // The order by decoding time, not the entries swapped: a copy of an entry
  // read back whole right after its fields were written stalls the
  // processor on every call.
  const std::size_t first = readyCount == 2 && ready[1].decoding < ready[0].decoding ? 1 : 0;
  if (waitBelow < ready[first].decoding)
    return {};
  if (!m_clockOffset)
    FixClock();

  std::int64_t nextChange = kNever;
  for (std::size_t index = 0; index < readyCount; ++index) {
    const Ready& candidate = ready[index ^ first];
    Stream& stream = StreamOf(candidate.kind);
    // With segments, the stream begins with the first one's start.
    if (m_segments && m_statistics.segments == 0 &&
        !(stream.queue.TakenOfFront() == 0 && stream.queue.Unit(0).startsSegment))
      continue;
    stream.buffer.DecodeUntil(m_scr - *m_clockOffset);
    const std::size_t wanted = std::min(PackPayloadRoom(stream), stream.queue.PendingBeforeSegment());
    // A unit larger than the buffer goes in regardless: nothing else would free it.
    const std::optional<std::int64_t> freed = stream.buffer.NextDecoding();
    if (stream.buffer.Room() < wanted && freed) {
      nextChange = std::min(nextChange, OnClock(*freed));
      continue;
    }
    // The lead is held for the unit whose times the packet carries: the one
    // that begins in it.
    const UnitQueue& queue = stream.queue;
    const std::int64_t begins =
        queue.TakenOfFront() > 0 && queue.UnitCount() > 1 ? queue.Unit(1).dts : candidate.decoding;
    const std::int64_t earliest = OnClock(begins) - m_settings.largestLead;
    if (earliest > m_scr) {
      nextChange = std::min(nextChange, earliest);
      continue;
    }
    return {Step::Write, candidate.kind, 0};
  }
  if (nextChange == kNever)
    return {};
  return {Step::Advance, ready[first].kind, nextChange};
}

// A pack of the stream is full, or the stream has all it needs up to a
// segment start.
bool PackMultiplexer::FillsPack(const Stream& stream) const {
  return stream.queue.PendingBytes() >= kPackSize || stream.queue.PendingBeforeSegment() < stream.queue.PendingBytes();
}

// The earliest first unit is decoded startDelay after the first SCR.
void PackMultiplexer::FixClock() {
  std::int64_t origin = kNever;
  for (const Stream& stream : m_streams)
    if (stream.present && !stream.queue.Empty())
      origin = std::min(origin, stream.queue.Unit(0).dts);
  m_clockOffset = m_settings.startDelay - origin;
}

std::size_t PackMultiplexer::PackPayloadRoom(const Stream& stream) const {
  codec::PesHeaderFields fields;
  fields.pts = 0;
  fields.dts = 1;
  fields.hasPstdBuffer = !stream.pstdWritten;
  std::size_t room = kPackSize - codec::kPackHeaderSize - codec::PesHeaderSize(fields);
  if (m_firstPack && m_settings.systemHeaderInFirstPack)
    room -= codec::SystemHeaderSize(kStreamCount);
  return room;
}

void PackMultiplexer::WriteSegmentStart() {
  m_segments->WriteSegmentStart(m_pack, m_scr);
  m_sink.WritePack(PackBytes(m_pack));
  m_scr += m_packTicks;
  m_firstPack = false;
  ++m_statistics.packs;
  ++m_statistics.segments;
  for (Stream& each : m_streams)
    each.pstdWritten = false;
}

void PackMultiplexer::WritePack(StreamKind kind) {
  Stream& stream = StreamOf(kind);
  UnitQueue& queue = stream.queue;
  if (m_segments && queue.TakenOfFront() == 0 && queue.Unit(0).startsSegment)
    WriteSegmentStart();
  stream.buffer.DecodeUntil(m_scr - *m_clockOffset);
  m_statistics.largestLead = std::max(m_statistics.largestLead, OnClock(queue.Unit(0).dts) - m_scr);

  std::size_t at = codec::WritePackHeader(m_pack.data(), m_scr, m_settings.muxRate, 0);
  if (m_firstPack && m_settings.systemHeaderInFirstPack) {
    std::vector<codec::SystemHeaderStream> listed;
    for (const Stream& each : m_streams)
      if (each.present)
        listed.push_back({each.settings.streamId, each.settings.pstdBuffer.scale, each.settings.pstdBuffer.size});
    at += WriteStreamsSystemHeader(m_pack.data() + at, m_settings.muxRate, listed,
                                   static_cast<std::uint8_t>(StreamOf(StreamKind::Audio).present),
                                   static_cast<std::uint8_t>(StreamOf(StreamKind::Video).present));
  }
  m_firstPack = false;
  const std::size_t available = kPackSize - at;

  // Which unit's times the header carries: the unit that begins the payload,
  // else the next one if it begins in this packet with its times; no unit
  // begins in the packet without them.
  codec::PesHeaderFields fields;
  fields.streamId = stream.settings.streamId;
  fields.hasPstdBuffer = !stream.pstdWritten;
  fields.pstdBuffer = stream.settings.pstdBuffer;
  const std::size_t frontLeft = queue.Unit(0).size - queue.TakenOfFront();
  std::size_t carriable = queue.PendingBeforeSegment();
  if (stream.buffer.NextDecoding())
    carriable = std::min(carriable, std::max<std::size_t>(stream.buffer.Room(), 1));
  const QueuedUnit* stamped = nullptr;
  if (queue.TakenOfFront() == 0) {
    stamped = &queue.Unit(0);
  } else if (frontLeft < carriable) {
    codec::PesHeaderFields withTimes = fields;
    withTimes.pts = 0;
    withTimes.dts = 1;
    if (frontLeft < available - codec::PesHeaderSize(withTimes))
      stamped = &queue.Unit(1);
    else
      carriable = frontLeft;
  }
  // A picture that begins in the packet is the one its times are for: the
  // packet ends before another picture begins, which then gets times of its
  // own in the next (audio frames after the first are placed by their
  // length, as decoders do).
  if (stamped && kind == StreamKind::Video)
    carriable = std::min(carriable, frontLeft + (queue.TakenOfFront() == 0 ? 0 : stamped->size));
  if (stamped) {
    fields.pts = std::max<std::int64_t>(0, OnClock(stamped->pts));
    fields.dts = kind == StreamKind::Video ? std::max<std::int64_t>(0, OnClock(stamped->dts)) : codec::kNoTimeStamp;
  }
  const std::size_t payload = std::min(available - codec::PesHeaderSize(fields), carriable);
  std::size_t gap = available - codec::PesHeaderSize(fields) - payload;
  if (gap > 0 && gap < codec::kPesPrefixSize) {
    fields.stuffing = static_cast<std::uint8_t>(gap);
    gap = 0;
  }
  fields.payloadLength = static_cast<std::uint16_t>(payload);
  at += codec::WritePesHeader(m_pack.data() + at, fields);
  if (stream.buffer.Room() < payload)
    ++m_statistics.overfullPacks;
  const std::int64_t arrived = m_scr + m_packTicks;
  queue.Take(m_pack.data() + at, payload, [&](const QueuedUnit& unit) {
    stream.buffer.Complete(unit.size, unit.dts);
    if (arrived > OnClock(unit.dts))
      ++m_statistics.lateUnits;
  });
  at += payload;
  if (gap > 0)
    at += codec::WritePaddingPacket(m_pack.data() + at, static_cast<std::uint16_t>(gap));
  stream.buffer.Deliver(payload);
  stream.pstdWritten = true;
  auto& fullest = m_statistics.fullest[static_cast<std::size_t>(kind)];
  fullest = std::max(fullest, stream.buffer.Fullness());
  m_sink.WritePack(PackBytes(m_pack));
  m_scr += m_packTicks;
  ++m_statistics.packs;
}

} // namespace korvane::program_stream
