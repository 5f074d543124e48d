#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cutting/cut_list.h"
#include "dvd/dvd_format.h"
#include "mending/mend_tally.h"
#include "runs/run_host.h"

namespace korvane::cli {

// A failed open, read, create, write, close or rename, on which file, and why.
struct FileFailure {
  enum class Action { Open, Read, Create, Write, Close, Rename };
  Action action = Action::Open;
  std::string file;    // the name the user gave
  bool stream = false; // standard input or standard output
  int systemError = 0; // 0: the system gave no reason
  std::string reason;  // in place of the system's, when the muxer refused
};

// What the DVD output made of the recording, or why it refused it.
struct DvdFacts {
  std::optional<dvd::FormatRefusal> refusal; // NotForDvd: the rule broken; none: the VOB's name
  std::string unfitName;                     // NotForDvd without a refusal: the name XML cannot hold
  std::size_t chapters = 0;
  std::uint64_t longVobus = 0;  // VOBUs longer than 1 s: the recording's GOPs are
  std::int64_t longestVobu = 0; // ticks
};

// What the cuts kept, or the part asked for that the recording does not reach.
struct CutFacts {
  std::size_t parts = 0;
  std::int64_t length = 0; // ticks
  std::int64_t recordingLength = 0;
  std::optional<cutting::TimeRange> outside;
};

// Everything the final line of one input says, gathered as its conversion
// goes: the line is composed from these facts alone (result_line.h).
struct ConversionFacts {
  enum class Result {
    Converted,      // the whole recording (a cut-short end included)
    DamagedPacket,  // stopped at a malformed packet; the output holds all before it
    NoPackets,      // empty, or only the beginning of a header: no output made
    NotPva,         // no PVA packet header at the start: no output made
    Failed,         // a file failure, see failure
    NoMemory,       // the converter could not get its buffers: no output made
    NothingToWrite, // no picture that decodes, no audio frame: no container or demux output made
    NotForDvd,      // --format dvd: the recording is not what DVD-Video takes, see dvd; no output made
    Skipped,        // -n and the output exists
    Interrupted,    // a signal stopped it; the unfinished output was removed
    NothingKept,    // --keep, --remove, --edl: no group of pictures begins in a part kept; no output made
    PartOutside,    // --keep, --remove, --edl: a part begins after the recording's end, see cut; no output made
  };
  Result result = Result::Failed;
  std::string input;          // as named; "-" for standard input
  std::string output;         // as named; "-" for standard output
  std::string audioOutput;    // the second output: the audio of --demux, the control file of --format dvd
  FileFailure failure;        // Failed
  InputEnd end;               // how reading ended, once the run has read
  std::uint64_t packets = 0;  // packets read
  bool partialOutput = false; // an output written in place (device, FIFO, standard output) holds part of the stream
  double seconds = 0;
  std::string findings;                   // the recording's duration and mended audio, as its analysis read them
  std::optional<std::int64_t> audioDelay; // --demux: first audio frame minus first picture shown, 90 kHz ticks
  DvdFacts dvd;                           // --format dvd
  mending::MendTally mends;
  std::optional<std::int64_t>
      mendedDuration; // where a clock jump was closed: how long the mended recording plays               // what a mending conversion found and mended
  std::optional<CutFacts> cut; // --keep, --remove, --edl

  bool IsError() const { return result != Result::Converted && result != Result::Skipped; }
  std::uint64_t BytesRead() const { return end.offset; }
};

} // namespace korvane::cli
