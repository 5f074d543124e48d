#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "mending/mend_tally.h"
#include "pva/packet_reader.h"
#include "report/recording_analyzer.h"

namespace korvane::app {

// The dialog's one use of the recording report: what it reads of a recording
// before converting it, and what it learns of one while converting it, both
// in the dialog's words. No Qt: it runs on a thread of its own.

// What the facts line under the fields says of a recording.
struct RecordingFacts {
  enum class State {
    Read,       // a PVA recording, read to its end (damage is a finding)
    NotPva,     // its first bytes are no PVA packet header
    Unreadable, // it cannot be opened or read; line says why
  };
  State state = State::Read;
  std::string line;    // in short: duration, picture, audio, damage
  std::string details; // the whole report, a finding per line
};

// Reads the recording at path (in the file system's encoding) to its end.
// Takes as long as reading the file does: call it off the window's thread.
RecordingFacts ReadRecordingFacts(const std::string& path);

// Follows a conversion's run packet by packet, for the duration the "Ready!"
// box tells. The video is read only as far as its format.
class RunFindings {
public:
  void Packet(const std::uint8_t* packet, std::size_t length, std::uint64_t offset) {
    m_analyzer.Packet(packet, length, offset);
  }
  void InputEnded(const InputEnd& end) { m_analyzer.InputEnded(end); }
  std::optional<std::int64_t> Duration() const { return m_analyzer.Report().duration; }

private:
  report::RecordingAnalyzer m_analyzer{report::VideoScan::FormatOnly};
};

// The line under "Ready!": the duration and what was mended, "4.010 s;
// mended: 3 packets lost, 1 gap filled (1.08 s)".
std::string ReadyDetail(std::optional<std::int64_t> duration, const mending::MendTally& mends);

// A span of 90 kHz ticks: "4.010 s" below a minute, "1:02:03.040" above.
std::string DurationWords(std::int64_t ticks);

} // namespace korvane::app
