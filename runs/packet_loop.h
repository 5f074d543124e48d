#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/block_allocator.h"
#include "runs/run_host.h"
#include "runs/run_outcome.h"

namespace korvane {

class CPvaMuxer;
class File;

// Moves the progress bar as the input is consumed: the integer percentage of
// bytes read, pushed to the host only when it changes.
class ProgressReporter {
public:
  ProgressReporter(RunHost& host, std::uint64_t fileLength) : m_host(host), m_fileLength(fileLength) {}

  void Start();
  void Advance(std::uint64_t bytes);

  // Truncated toward zero from the double quotient, as 29 of 100 bytes gives 28.
  static int Position(std::uint64_t consumed, std::uint64_t fileLength);

private:
  RunHost& m_host;
  std::uint64_t m_fileLength;
  std::uint64_t m_consumed = 0;
  int m_shown = -1;
};

// The frame both conversions share: open the input and the output, read the
// packets one by one, show progress, hand each packet to the converter and
// write its answer, close with the end bytes, close both files, "Ready!".
// A FileError from reading, writing or closing leaves Execute() at once; the
// files and the converter are released on the way out.
class ConversionRun {
public:
  virtual ~ConversionRun() = default;
  RunOutcome Execute();

protected:
  ConversionRun(RunHost& host, std::string inputPath, std::string outputPath, BlockAllocator& allocator)
      : m_host(host), m_inputPath(std::move(inputPath)), m_outputPath(std::move(outputPath)), m_allocator(allocator) {}

  virtual void ReportInputNotOpened() = 0;
  virtual void ReportOutputNotCreated() = 0;
  virtual std::string_view FormatErrorText() const = 0;
  // The converter's answer for one packet.
  virtual std::int32_t ConvertPacket(CPvaMuxer& muxer, std::uint8_t* packet, std::int32_t length,
                                     std::uint8_t*& out) = 0;
  // The bytes that close the output; packetBuffer is free for them.
  virtual std::int32_t Finish(CPvaMuxer& muxer, std::uint8_t* packetBuffer, std::uint8_t*& out) = 0;

  RunHost& m_host;
  const std::string m_inputPath;
  const std::string m_outputPath;
  BlockAllocator& m_allocator; // where the converter gets its buffers
};

// Reads the packets of input one by one into packet (PVA_MAX_PACKET_SIZE
// bytes) and hands each to consume, until the input ends, a header is
// malformed or the host asks to stop; shows each packet to the host and moves
// the progress bar. Tells the host how reading ended, and answers it.
InputEnd ReadPackets(File& input, RunHost& host, ProgressReporter& progress, std::uint8_t* packet,
                     const std::function<void(std::uint8_t*, std::size_t)>& consume);

// Puts path in place of the "%s" of a message pattern.
std::string FormatWithPath(std::string_view pattern, std::string_view path);

} // namespace korvane
