#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::cli {

// What the first bytes of an input say before anything is written: a PVA
// recording begins with a packet header, sync 0x41 0x56 and stream id 1 or 2.
struct InputProbe {
  enum class Verdict {
    Recording,   // a whole first header with a payload length a packet can hold
    Empty,       // no bytes at all
    HeaderOnly,  // the beginning of a header, cut short: no packet in it
    NotPva,      // anything else
    OpenFailed,  // systemError says why
    ReadFailed,  // systemError says why
    Interrupted, // a signal came while waiting for the input
  };
  Verdict verdict = Verdict::OpenFailed;
  int systemError = 0;
  // A stream (standard input, a FIFO, a device) is read once, so what the
  // check took must be handed on; a regular file is opened again by the run.
  bool streamed = false;
  int descriptor = -1; // streamed: still open, owned unless standard input
  std::vector<unsigned char> firstBytes;
  std::uint64_t length = 0; // a regular file's size, for the progress bar
};

InputProbe ProbeInputFile(const std::string& path);
InputProbe ProbeStandardInput();

} // namespace korvane::cli
