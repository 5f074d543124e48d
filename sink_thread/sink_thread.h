#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/page_aligned_block.h"
#include "streams/access_units.h"

namespace korvane::sink_thread {

// Hands the access units on to a sink that runs on a thread of its own
// ("korvane-mux"), so that taking the recording apart into pictures and audio
// frames, and mending them, goes on beside the muxing of what came before.
// Both are about half of a container conversion's work; on a machine with
// cores to spare the two halves take the time of one.
//
// Each unit is copied, with its fields, into a ring of its own and
// handed over in batches of a few hundred kilobytes, so that neither thread
// waits for the other at every unit. A unit larger than half the ring goes to
// the sink from the caller's thread once the sink's thread has caught up.
// The sink is called in the order the units came, by one thread at a time.
//
// What the sink throws is kept and thrown again to the caller: at the next
// hand-over, at the latest from End(), which returns only once the sink has
// ended. Until Start() has succeeded every call goes straight to the sink.
class SinkThread final : public streams::AccessUnitSink {
public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{4} * 1024 * 1024;

  explicit SinkThread(streams::AccessUnitSink& sink, std::size_t capacity = kDefaultCapacity);
  // Abandons what was not handed on.
  ~SinkThread() override;
  SinkThread(const SinkThread&) = delete;
  SinkThread& operator=(const SinkThread&) = delete;

  // Starts the sink's thread; false when the system cannot make one (or the
  // ring's memory), and every unit then goes straight to the sink.
  bool Start();

  void Begin(const streams::StreamSet& streams) override;
  void WritePicture(const streams::Picture& picture) override;
  void WriteAudioFrame(const streams::AudioFrame& frame) override;
  void PartBegins(std::int64_t shownPts) override;
  // Hands the end on and waits until the sink has ended; throws what the sink
  // threw, from any unit.
  void End() override;

  // Stops the sink's thread where it is, without ending the sink: the run was
  // stopped or failed. The sink is not called again; its owner may remove it.
  void Abandon() noexcept;

private:
  enum class Kind : std::uint8_t { Begin, Picture, AudioFrame, PartBegins, End, Wrap };
  struct Record;

  void Hand(Record record, std::span<const std::uint8_t> bytes);
  void Publish();
  void WaitForRoom(std::uint64_t end);
  void WaitUntilCaughtUp();
  void RethrowFailure();
  void Pass(const Record& record, const std::uint8_t* bytes);
  void Drain();
  void Join() noexcept;

  streams::AccessUnitSink& m_sink;
  const std::size_t m_capacity;
  PageAlignedBlock m_ring;
  // Begin's streams and the sequence header their span refers to, kept for the
  // sink's thread: the caller's are valid during the call only.
  streams::StreamSet m_streams;
  std::vector<std::uint8_t> m_sequenceHeader;

  // The caller's: where the next record goes, in bytes since the start, and
  // how far the ring had room when the caller last asked the sink's thread.
  std::uint64_t m_written = 0;
  std::uint64_t m_roomEnd = 0;

  std::mutex m_lock;
  std::condition_variable m_handedOver; // the sink's thread waits on it
  std::condition_variable m_taken;      // the caller waits on it
  std::uint64_t m_published = 0;        // records up to here may be taken
  std::uint64_t m_done = 0;             // records up to here were passed to the sink
  bool m_sinkWaiting = false;
  bool m_callerWaiting = false;
  bool m_abandoned = false;
  bool m_ended = false;
  std::exception_ptr m_failure;

  std::thread m_thread;
};

} // namespace korvane::sink_thread
