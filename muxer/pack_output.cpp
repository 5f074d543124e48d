// Handing packs back to the caller.
//
// A pack handed back must stay as it is until the caller's next call, yet the
// same call may already place what follows it: the audio PES packet that opens
// the next pack, or the rest of a video packet. So whatever a call places after
// handing a pack back goes behind that pack, and is moved to the front of m_out
// when the caller comes back.

#include <cstring>

#include "codec/program_stream.h"
#include "codec/program_stream_headers.h"
#include "muxer/pack_layout.h"
#include "muxer/pva_muxer.h"
#include "pva/pva_packet.h"

namespace korvane {
namespace {

// The most one call places in m_out: a pack header, the system header and the
// slot of the largest audio PES packet. A video packet places less: at most
// 2048 pending bytes and one payload, in a handful of PES packets.
constexpr std::uint32_t kMostPlacedPerCall = codec::kPackHeaderSize + kSystemHeaderSize + codec::kLargestPesTotal;
constexpr std::size_t kMostPlacedByVideo = codec::kPackHeaderSize + std::size_t{2} * kVideoPesPayload +
                                           PVA_MAX_PAYLOAD_SIZE + std::size_t{8} * codec::kPesHeaderWithPtsSize;
static_assert(kMostPlacedPerCall > kMostPlacedByVideo);

// A pack grown past this size is handed back before anything more is placed,
// so that the pack handed back and what the same call places behind it always
// fit m_out together.
constexpr std::uint32_t kCrowdedPackSize = PvaMuxer::kOutputBufferSize - 2 * kMostPlacedPerCall;

} // namespace

// The open pack lies at m_out.begin; its header gets its final program_mux_rate.
std::int32_t PvaMuxer::HandBackPack(std::uint32_t bitRate, std::uint8_t*& out) {
  const auto count = static_cast<std::uint32_t>(m_out.write - m_out.begin);
  codec::WritePackHeader(m_out.begin, m_packScr, bitRate, 0);
  out = m_out.begin;
  m_handedBack = count;
  return static_cast<std::int32_t>(count);
}

// A long stretch without an audio PES packet carrying a PTS would outgrow m_out:
// the pack is handed back as it stands and a new one goes on with the same SCR,
// as nothing tells how far the clock has moved and it must not run backwards.
std::int32_t PvaMuxer::HandBackIfCrowded(std::uint8_t*& out) {
  if (m_out.write - m_out.begin <= static_cast<std::ptrdiff_t>(kCrowdedPackSize))
    return 0;
  FinishPendingAudioPes();
  const std::int32_t count = HandBackPack(kNominalBitRate, out);
  m_out.write += codec::WritePackHeader(m_out.write, m_packScr, kNominalBitRate, 0);
  return count;
}

// The caller is done with the bytes handed back: what lies behind them moves to
// the front, and the slot of an audio PES packet still in reception with it.
void PvaMuxer::ReclaimHandedBack() {
  if (m_handedBack == 0)
    return;
  std::uint8_t* const behind = m_out.begin + m_handedBack;
  const auto size = static_cast<std::size_t>(m_out.write - behind);
  std::memmove(m_out.begin, behind, size);
  m_out.write = m_out.begin + size;
  if (!m_firstPack && m_pesRemaining > 0)
    m_pesSlot -= m_handedBack;
  m_handedBack = 0;
}

} // namespace korvane
