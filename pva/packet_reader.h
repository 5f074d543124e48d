#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

class File;

// What reading does at a packet header it cannot trust.
enum class ReadPolicy {
  Stop,   // reading ends there; what came before is finished
  Resync, // the damage is stepped over and reading goes on (header_check.h)
};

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
  // Under Resync: damaged bytes stepped over after the last packet, and where
  // they began.
  std::uint64_t skipped = 0;
  std::uint64_t skippedAt = 0;
};

// A packet as read: header first, length bytes of it (fewer than its header
// announced only when the end of the file cut it short).
struct ReadPacket {
  // In the file's own block when the packet lies whole in it, else in the
  // caller's buffer. Valid until the next call of Next.
  std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
  std::uint64_t offset = 0; // where it begins in the input
  // Under Resync: damaged bytes stepped over in front of it, and where they
  // began.
  std::uint64_t skipped = 0;
  std::uint64_t skippedAt = 0;
};

// Whoever keeps pointers to packets the reader handed out past the next call
// of Next: told before their bytes may be overwritten (the file's block
// refilled, the caller's buffer or the search window used again), so that it
// copies what it still needs. Packets handed out after that stay in place
// until the next time it is told.
class HandedPacketHolder {
public:
  virtual ~HandedPacketHolder() = default;
  virtual void BeforeOverwrite() = 0;

protected:
  HandedPacketHolder() = default;
  HandedPacketHolder(const HandedPacketHolder&) = default;
  HandedPacketHolder& operator=(const HandedPacketHolder&) = default;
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
//
// Under Resync a header that cannot be trusted (CheckPacketHeader) does not
// end reading: the reader searches on for a valid header followed by another
// one, or by the end of the file, and steps over the bytes between; nothing
// after a damaged stretch is lost. The search reads through a window of its
// own, a few packets long, until the bytes it read ahead are handed on; memory
// does not grow with the input. Bytes stepped over are told with the packet
// after them; those in front of the end of the input (a header fragment, or
// damage to the end) by how reading ended.
class PacketReader {
public:
  // holder, if any, is told before the bytes of packets handed out before are
  // overwritten; it must outlive the reader.
  explicit PacketReader(File& input, ReadPolicy policy = ReadPolicy::Stop, HandedPacketHolder* holder = nullptr)
      : m_input(input), m_policy(policy), m_holder(holder) {}

  // The next packet, or none once reading has ended. Raises FileError when a
  std::optional<ReadPacket> Next(std::uint8_t* buffer);
  // Ends reading where it is, as asked by whoever reads.
  void Stop();

  bool Ended() const { return m_ended; }
  // How reading ended; while it goes on, the offset of the next packet.
  const InputEnd& End() const { return m_end; }

private:
  void EndWith(InputEnd::Reason reason);
  std::optional<ReadPacket> NextResyncing();
  bool Have(std::size_t count);
  void StepOver(ReadPacket& packet, std::size_t count);
  void BeforeOverwrite();

  File& m_input;
  ReadPolicy m_policy;
  HandedPacketHolder* m_holder;
  // The last packet handed out in place ended where the file's block ends: the
  // next look at the block refills it.
  bool m_handedToBlockEnd = false;
  bool m_ended = false;
  InputEnd m_end;
  // Under Resync, bytes read ahead while searching: m_window[m_position,
  // m_fill) come next in the input, before what the file still holds.
  std::vector<std::uint8_t> m_window;
  std::size_t m_position = 0;
  std::size_t m_fill = 0;
  bool m_inputDrained = false; // the file had no more bytes for the window
};

} // namespace korvane
