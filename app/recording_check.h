#pragma once

#include <string>

namespace korvane::app {

// What the dialog learns of an input before it makes any output.
enum class RecordingCheck {
  Unopened,  // it cannot be opened for reading (or is a folder): the run says so in its own words
  NotPva,    // a file whose first bytes are not a whole PVA packet header
  Recording, // a file that begins with a PVA packet header, or whose first
             // bytes could not be read: the run reports that with the file layer's words
  Stream,    // a FIFO or a device: read once, so judged by the run as it reads
};

// A PVA recording begins with a packet header: sync 0x41 0x56, stream id 1
// (video) or 2 (audio), and a payloadLength that a packet can hold. An empty
// file, or one shorter than a header, holds no packet and is not one either.
RecordingCheck CheckRecording(const std::string& path);

} // namespace korvane::app
