#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvane {

class File;

// How reading a recording ended.
struct InputEnd {
  enum class Reason {
    EndOfInput, // the file ended (possibly inside its last packet)
    BadSync,    // a header without the sync bytes 0x41 0x56
    Oversized,  // a payloadLength larger than a packet buffer holds
    Stopped,    // the reader was asked to stop
  };
  Reason reason = Reason::EndOfInput;
  // Where reading ended in the input: where the bad header begins, where
  // reading stopped, or at the end of the input its whole length.
  std::uint64_t offset = 0;
  // Bytes of a last packet that the end of the file cut short. A cut payload is
  // handed on with what arrived (tailHandedOn); a cut header is left out.
  std::uint64_t cutShortBytes = 0;
  bool tailHandedOn = false;
};

// A packet as read: header first, length bytes of it (fewer than its header
// announced only when the end of the file cut it short).
struct ReadPacket {
  // In the file's own block when the packet lies whole in it, else in the
  // caller's buffer. Valid until the next call of Next.
  std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
  std::uint64_t offset = 0; // where it begins in the input
};

// The one way a PVA recording is read, by every run and by the report: cuts
// the file into packets, strictly forward, one at a time, and keeps where
// reading is and how it ended.
//
// A packet that lies whole in the file's block is handed on where it lies; one
// that spans two blocks, or is cut short, is gathered in the caller's buffer
// of PVA_MAX_PACKET_SIZE bytes. A header cut short by the end of the file ends
// the input without a packet; a payload cut short is handed on with the bytes
// that arrived, its payloadLength rewritten to their count, and the input ends
// after it. A header without the sync bytes, or announcing more payload than a
// buffer holds, ends reading where it begins.
class PacketReader {
public:
  explicit PacketReader(File& input) : m_input(input) {}

  // The next packet, or none once reading has ended. Raises FileError when a
  // read fails.
  std::optional<ReadPacket> Next(std::uint8_t* buffer);
  // Ends reading where it is, as asked by whoever reads.
  void Stop();

  bool Ended() const { return m_ended; }
  // How reading ended; while it goes on, the offset of the next packet.
  const InputEnd& End() const { return m_end; }

private:
  void EndWith(InputEnd::Reason reason);

  File& m_input;
  bool m_ended = false;
  InputEnd m_end;
};

} // namespace korvane
