#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"
#include "pva/packet_reader.h"

namespace korvane {

// What a conversion run needs of whoever started it while it goes on: the
// dialog, the command line or a test. What the run came to is its result;
// the host words it.
class RunHost {
public:
  virtual ~RunHost() = default;

  // Position of the progress bar, 0 to 100.
  virtual void SetProgress(int position) = 0;
  // Asked before each packet is read. True stops the run there: no end code,
  // and an output that is a regular file is removed. A host may use the call
  // to keep its window alive during a long run.
  virtual bool StopRequested() { return false; }
  // Sees each packet as it was read, before the converter (which may rewrite
  // it in place), with the packet's offset in the input.
  virtual void PacketRead(const std::uint8_t* /*packet*/, std::size_t /*length*/, std::uint64_t /*offset*/) {}
  // Reading has ended; called once, before the output is finished.
  virtual void InputEnded(const InputEnd& /*end*/) {}
  // Whether the run's output may be written on a thread of its own.
  virtual IoThreads FileIoThreads() const { return IoThreads::Allowed; }
  // How many of the machine's cores the run may keep busy: with enough of
  // them an access-unit run muxes on a thread of its own beside the one that
  // cuts the units (sink_thread/sink_thread.h). One unless the host says more.
  virtual unsigned CoresForRun() const { return 1; }
};

} // namespace korvane
