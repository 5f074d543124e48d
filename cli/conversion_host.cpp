/*
 * Counts a run's packets and bytes, keeps how its reading ended, and passes both events on to the
 * observers in the order they were attached.
 */
#include "cli/conversion_host.h"

#include "cli/interrupt.h"

namespace korvane::cli {

// An empty m_stopAlso counts as no further reason to stop.
bool ConversionHost::StopRequested() { return InterruptSignal() != 0 || (m_stopAlso && m_stopAlso()); }

void ConversionHost::PacketRead(const std::uint8_t* packet, std::size_t length, std::uint64_t offset) {
  ++m_packets;
  m_bytesSeen = offset + length;
  for (RunObserver* observer : m_observers)
    observer->PacketRead(packet, length, offset);
}

void ConversionHost::InputEnded(const InputEnd& end) {
  m_inputEnded = true;
  m_end = end;
  for (RunObserver* observer : m_observers)
    observer->InputEnded(end);
}

} // namespace korvane::cli
