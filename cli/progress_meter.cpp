#include "cli/progress_meter.h"

#include "cli/progress_line.h"

namespace korvane::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
// Packets are a few KB: looking at the clock after every 16 of them costs
// nothing measurable and still notices a slow stream within a fraction of a second.
constexpr unsigned kPacketsBetweenLooks = 16;

} // namespace

ProgressMeter::ProgressMeter(Console& console, std::string name, std::uint64_t total)
    : m_console(console), m_name(std::move(name)), m_total(total), m_start(Clock::now()) {
  Draw(m_start);
}

void ProgressMeter::PacketRead(const std::uint8_t*, std::size_t length, std::uint64_t offset) {
  m_done = offset + length;
  if (++m_packetsSinceLook < kPacketsBetweenLooks)
    return;
  m_packetsSinceLook = 0;
  if (const Clock::time_point now = Clock::now(); now - m_lastDraw >= kRedrawInterval)
    Draw(now);
}

void ProgressMeter::Draw(Clock::time_point now) {
  m_lastDraw = now;
  const ProgressSnapshot snapshot{m_name, m_done, m_total, std::chrono::duration<double>(now - m_start).count()};
  m_console.ShowProgress(LayoutProgressLine(snapshot, m_console.Columns()));
}

} // namespace korvane::cli
