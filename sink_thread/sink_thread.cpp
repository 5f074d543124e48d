#include "sink_thread/sink_thread.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/io_thread.h"

namespace korvane::sink_thread {
namespace {

// Records begin on a cache line of their own, so that the two threads never
// write into the same line.
constexpr std::size_t kRecordAlignment = 64;

// Hand-overs this far apart: each wakes the other thread for a few hundred
// units' work rather than for one (a thread switch costs about as much as
// copying this many bytes).
constexpr std::uint64_t kBatchBytes = std::uint64_t{256} * 1024;

std::uint64_t Aligned(std::uint64_t bytes) {
  return (bytes + kRecordAlignment - 1) / kRecordAlignment * kRecordAlignment;
}

} // namespace

// A unit's fields in front of its bytes in the ring.
struct SinkThread::Record {
  Kind kind = Kind::End;
  std::uint8_t codingType = 0;
  bool key = false;
  bool restarts = false;
  std::uint32_t size = 0; // bytes following the record
  std::int64_t pts = 0;
  std::int64_t dts = 0; // a picture's; an audio frame's duration
  std::int64_t restartShownPts = 0;
};

SinkThread::SinkThread(streams::AccessUnitSink& sink, std::size_t capacity)
    : m_sink(sink), m_capacity(Aligned(std::max<std::size_t>(capacity, 4 * kRecordAlignment))) {}

SinkThread::~SinkThread() { Abandon(); }

bool SinkThread::Start() {
  m_roomEnd = m_capacity;
  try {
    m_ring = AllocatePageAligned(m_capacity);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!StartIoThread(m_thread, "korvane-mux", [this] { Drain(); })) {
    m_ring.reset();
    return false;
  }
  return true;
}

void SinkThread::Begin(const streams::StreamSet& streams) {
  m_streams = streams;
  if (m_streams.video) {
    m_sequenceHeader.assign(streams.video->sequenceHeader.begin(), streams.video->sequenceHeader.end());
    m_streams.video->sequenceHeader = m_sequenceHeader;
  }
  Record record;
  record.kind = Kind::Begin;
  Hand(record, {});
}

void SinkThread::WritePicture(const streams::Picture& picture) {
  Record record;
  record.kind = Kind::Picture;
  record.codingType = picture.codingType;
  record.key = picture.key;
  record.pts = picture.pts;
  record.dts = picture.dts;
  record.restarts = picture.restartShownPts.has_value();
  record.restartShownPts = picture.restartShownPts.value_or(0);
  Hand(record, picture.bytes);
}

void SinkThread::WriteAudioFrame(const streams::AudioFrame& frame) {
  Record record;
  record.kind = Kind::AudioFrame;
  record.pts = frame.pts;
  record.dts = frame.duration;
  Hand(record, frame.bytes);
}

void SinkThread::PartBegins(std::int64_t shownPts) {
  Record record;
  record.kind = Kind::PartBegins;
  record.pts = shownPts;
  Hand(record, {});
}

void SinkThread::End() {
  if (!m_thread.joinable()) {
    m_sink.End();
    return;
  }
  Record record;
  record.kind = Kind::End;
  Hand(record, {});
  Publish();
  {
    std::unique_lock guard(m_lock);
    m_callerWaiting = true;
    m_taken.wait(guard, [this] { return m_ended || m_failure; });
    m_callerWaiting = false;
  }
  Join();
  RethrowFailure();
}

void SinkThread::Abandon() noexcept {
  {
    const std::lock_guard guard(m_lock);
    m_abandoned = true;
  }
  m_handedOver.notify_one();
  Join();
}

void SinkThread::Join() noexcept {
  if (m_thread.joinable())
    m_thread.join();
}

// On the caller's thread: the record and the unit's bytes behind it, where
// the ring has room for both in one piece; straight to the sink while no
// thread runs.
void SinkThread::Hand(Record record, std::span<const std::uint8_t> bytes) {
  record.size = static_cast<std::uint32_t>(bytes.size());
  if (!m_thread.joinable()) {
    Pass(record, bytes.data());
    return;
  }
  const std::uint64_t length = Aligned(sizeof(Record) + bytes.size());
  if (length > m_capacity / 2) {
    WaitUntilCaughtUp();
    try {
      Pass(record, bytes.data());
    } catch (...) {
      const std::lock_guard guard(m_lock);
      m_failure = std::current_exception();
      throw;
    }
    return;
  }
  const std::uint64_t at = m_written % m_capacity;
  if (at + length > m_capacity) {
    // Too little room before the ring's end: the rest of it is skipped.
    const std::uint64_t rest = m_capacity - at;
    WaitForRoom(m_written + rest + length);
    Record wrap;
    wrap.kind = Kind::Wrap;
    std::memcpy(m_ring.get() + at, &wrap, sizeof wrap);
    m_written += rest;
  } else {
    WaitForRoom(m_written + length);
  }
  std::uint8_t* slot = m_ring.get() + m_written % m_capacity;
  std::memcpy(slot, &record, sizeof record);
  if (!bytes.empty())
    std::memcpy(slot + sizeof record, bytes.data(), bytes.size());
  m_written += length;
  if (m_written - m_published >= kBatchBytes)
    Publish();
}

void SinkThread::Publish() {
  bool wake = false;
  {
    const std::lock_guard guard(m_lock);
    m_published = m_written;
    wake = m_sinkWaiting;
  }
  if (wake)
    m_handedOver.notify_one();
  RethrowFailure();
}

// Room in the ring up to end (in bytes since the start), once the sink's
// thread has passed on what lies there.
void SinkThread::WaitForRoom(std::uint64_t end) {
  if (end <= m_roomEnd) // room the sink's thread made already
    return;
  Publish();
  std::unique_lock guard(m_lock);
  m_callerWaiting = true;
  m_taken.wait(guard, [this, end] { return end - m_done <= m_capacity || m_failure; });
  m_callerWaiting = false;
  m_roomEnd = m_done + m_capacity;
  guard.unlock();
  RethrowFailure();
}

void SinkThread::WaitUntilCaughtUp() {
  Publish();
  std::unique_lock guard(m_lock);
  m_callerWaiting = true;
  m_taken.wait(guard, [this] { return m_done == m_written || m_failure; });
  m_callerWaiting = false;
  guard.unlock();
  RethrowFailure();
}

void SinkThread::RethrowFailure() {
  std::exception_ptr failure;
  {
    const std::lock_guard guard(m_lock);
    failure = m_failure;
  }
  if (failure)
    std::rethrow_exception(failure);
}

void SinkThread::Pass(const Record& record, const std::uint8_t* bytes) {
  switch (record.kind) {
  case Kind::Begin: m_sink.Begin(m_streams); return;
  case Kind::Picture: {
    streams::Picture picture;
    picture.bytes = {bytes, record.size};
    picture.codingType = record.codingType;
    picture.key = record.key;
    picture.pts = record.pts;
    picture.dts = record.dts;
    if (record.restarts)
      picture.restartShownPts = record.restartShownPts;
    m_sink.WritePicture(picture);
    return;
  }
  case Kind::AudioFrame: m_sink.WriteAudioFrame({{bytes, record.size}, record.pts, record.dts}); return;
  case Kind::PartBegins: m_sink.PartBegins(record.pts); return;
  case Kind::End: m_sink.End(); return;
  case Kind::Wrap: return;
  }
}

// On the sink's thread: what was handed over, in order, until the end, a
// failure or the caller's giving up.
void SinkThread::Drain() {
  std::uint64_t at = 0;
  for (;;) {
    std::uint64_t upTo = 0;
    {
      std::unique_lock guard(m_lock);
      m_sinkWaiting = true;
      m_handedOver.wait(guard, [this, at] { return m_abandoned || m_published != at; });
      m_sinkWaiting = false;
      if (m_abandoned)
        return;
      upTo = m_published;
    }
    std::uint64_t told = at;
    while (at < upTo) {
      Record record;
      const std::uint8_t* slot = m_ring.get() + at % m_capacity;
      std::memcpy(&record, slot, sizeof record);
      if (record.kind == Kind::Wrap) {
        at += m_capacity - at % m_capacity;
        continue;
      }
      try {
        Pass(record, slot + sizeof record);
      } catch (...) {
        {
          const std::lock_guard guard(m_lock);
          m_failure = std::current_exception();
        }
        m_taken.notify_one();
        return;
      }
      at += Aligned(sizeof record + record.size);
      const bool ended = record.kind == Kind::End;
      if (ended || at - told >= kBatchBytes || at == upTo) {
        bool wake = false;
        {
          const std::lock_guard guard(m_lock);
          m_done = at;
          m_ended = ended;
          wake = m_callerWaiting;
          if (m_abandoned)
            return;
        }
        if (wake)
          m_taken.notify_one();
        told = at;
      }
      if (ended)
        return;
    }
  }
}

} // namespace korvane::sink_thread
