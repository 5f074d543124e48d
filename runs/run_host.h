#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace korvane {

// How reading the input ended, for hosts that report more than the run's result.
struct InputEnd {
  enum class Reason {
    EndOfInput, // the file ended (possibly inside its last packet)
    BadSync,    // a header without the sync bytes 0x41 0x56
    Oversized,  // a payloadLength larger than a packet buffer holds
    Stopped,    // the host asked the run to stop
  };
  Reason reason = Reason::EndOfInput;
  // Where reading ended in the input: where the bad header begins, where the
  // run stopped, or at the end of the input its whole length.
  std::uint64_t offset = 0;
  // Bytes of a last packet that the end of the file cut short. A cut payload is
  // handed on with what arrived (tailHandedOn); a cut header is left out.
  std::uint64_t cutShortBytes = 0;
  bool tailHandedOn = false;
};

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
};

} // namespace korvane
