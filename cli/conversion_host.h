#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "runs/run_host.h"

namespace korvane::cli {

// Something that follows a run packet by packet: the progress meter, and any
// analysis of the recording that wants to see what the run reads.
class RunObserver {
public:
  virtual ~RunObserver() = default;
  virtual void PacketRead(const std::uint8_t* /*packet*/, std::size_t /*length*/, std::uint64_t /*offset*/) {}
  virtual void InputEnded(const InputEnd& /*end*/) {}
};

// The host of one input's run on the command line, which words each result
// itself from what the run returns and what this host saw.
class ConversionHost final : public RunHost {
public:
  // stopAlso: a further reason to stop besides an interrupt signal.
  explicit ConversionHost(std::function<bool()> stopAlso, IoThreads ioThreads = IoThreads::Allowed,
                          unsigned coresForRun = 1)
      : m_stopAlso(std::move(stopAlso)), m_ioThreads(ioThreads), m_coresForRun(coresForRun) {}

  void Attach(RunObserver& observer) { m_observers.push_back(&observer); }

  void SetProgress(int) override {}
  bool StopRequested() override;
  void PacketRead(const std::uint8_t* packet, std::size_t length, std::uint64_t offset) override;
  void InputEnded(const InputEnd& end) override;
  IoThreads FileIoThreads() const override { return m_ioThreads; }
  unsigned CoresForRun() const override { return m_coresForRun; }

  std::uint64_t packets() const { return m_packets; }
  bool inputEnded() const { return m_inputEnded; }
  const InputEnd& end() const { return m_end; }
  // Bytes of the input read so far: where reading ended, or, when the run was
  // left by a file error, the end of the last packet it saw.
  std::uint64_t bytesRead() const { return m_inputEnded ? m_end.offset : m_bytesSeen; }

private:
  std::function<bool()> m_stopAlso;
  IoThreads m_ioThreads;
  unsigned m_coresForRun;
  std::vector<RunObserver*> m_observers;
  std::uint64_t m_packets = 0;
  std::uint64_t m_bytesSeen = 0;
  bool m_inputEnded = false;
  InputEnd m_end;
};

} // namespace korvane::cli
