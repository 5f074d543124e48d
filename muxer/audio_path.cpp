// Audio path: fixes the time base, opens a pack at every audio PES packet with
// a PTS and keeps every audio PES packet whole in its place, although its bytes
// arrive spread over several PVA packets with video in between.
//
// When an audio PES packet begins, its whole room (its slot) is reserved in
// m_out at once, so that video PES packets arriving meanwhile go behind it. Its
// bytes are staged in m_audio, after the pack header (and system header) that
// open the slot, and copied into the slot when the last byte has arrived.

#include <algorithm>
#include <cstring>

#include "codec/program_stream.h"
#include "codec/program_stream_headers.h"
#include "codec/time_stamp.h"
#include "muxer/diagnostic_trace.h"
#include "muxer/pack_layout.h"
#include "muxer/pva_muxer.h"
#include "pva/pva_packet.h"
#include "timeline/clock.h"

namespace korvane {

std::int32_t PvaMuxer::ProcessAudio(std::uint8_t* packet, std::int32_t, std::uint8_t*& out) {
  const PvaPacketHeader header = PvaPacketHeader::Parse(packet);
  std::uint8_t* const payload = packet + PVA_HEADER_SIZE;
  const std::uint32_t n = header.payloadLength;

  if (!header.HasPts()) {
    if (!m_firstPack) // nothing before the time base
      ContinueAudioPes(payload, n);
    return 0;
  }

  m_audioPts = codec::ReadPts(payload, n);
  if (m_audioPts == codec::kNoTimeStamp) // not an MPEG audio PES header
    return 0;
  if (m_audioPts == codec::kNoPtsInHeader) {
    if (m_firstPack)
      return 0;
    // A PES packet without a PTS opens no pack: it goes behind what the open
    // pack holds, unchanged.
    FinishPendingAudioPes();
    const std::int32_t count = HandBackIfCrowded(out);
    StartAudioPes(payload, n, 0, codec::PesTotalSize(payload));
    return count;
  }

  // The stream's time origin lies 9000 ticks before its first audio PTS.
  if (m_firstPack)
    m_timeBase.Fix(m_audioPts);
  m_audioPts = m_timeBase.Rebase(m_audioPts);
  codec::WritePts(payload, m_audioPts); // a DTS behind it stays as it is
  m_lastAudioPts = m_audioPts;

  std::int32_t count = 0;
  if (!m_firstPack) {
    FinishPendingAudioPes();
    const auto packSize = static_cast<std::uint32_t>(m_out.write - m_out.begin);
    count = HandBackPack(ClosingBitRate(packSize, m_audioPts - kAudioPtsLead), out);
  }
  const std::uint32_t stagedHeaderBytes = OpenAudioPack(m_audioPts);
  StartAudioPes(payload, n, stagedHeaderBytes, codec::PesTotalSize(payload));
  return count;
}

// Stages the new pack's header, and in the first pack the system header, at
// the front of m_audio; they open the slot of the audio PES packet.
std::uint32_t PvaMuxer::OpenAudioPack(std::int64_t rebasedPts) {
  m_packScr = timeline::Wrap33(rebasedPts - kAudioPtsLead);
  auto staged = static_cast<std::uint32_t>(codec::WritePackHeader(m_audio.begin, m_packScr, kNominalBitRate, 0));
  if (m_firstPack) {
    staged += static_cast<std::uint32_t>(codec::WriteSystemHeader(m_audio.begin + staged, kSystemHeader));
    m_firstPack = false;
  }
  m_audio.write = m_audio.begin + staged;
  return staged;
}

// The pack's bytes delivered over the time from its SCR to the next pack's SCR.
std::uint32_t PvaMuxer::ClosingBitRate(std::uint32_t packSize, std::int64_t nextScr) const {
  const std::int64_t span = timeline::Wrap33(nextScr - m_packScr);
  if (span == 0)
    return kNominalBitRate;
  return static_cast<std::uint32_t>(std::int64_t{packSize} * 8 * 90000 / span);
}

void PvaMuxer::StartAudioPes(const std::uint8_t* payload, std::uint32_t payloadLength, std::uint32_t stagedHeaderBytes,
                             std::uint32_t pesTotal) {
  m_pesSlot = m_out.write;
  m_slotLength = stagedHeaderBytes + pesTotal;
  m_out.write += m_slotLength;
  m_pesRemaining = pesTotal;
  m_audio.write = m_audio.begin + stagedHeaderBytes;
  // A payload running past the end of its PES packet: the surplus has no place.
  AcceptAudioBytes(payload, std::min(payloadLength, pesTotal));
}

// Bytes beyond what the pending PES packet lacks, or arriving when none is
// pending, have no place and are dropped.
void PvaMuxer::ContinueAudioPes(const std::uint8_t* payload, std::uint32_t payloadLength) {
  if (payloadLength > m_pesRemaining)
    DiagnosticTrace("audio payload runs past its PES packet: surplus dropped\n");
  AcceptAudioBytes(payload, std::min(payloadLength, m_pesRemaining));
}

// count never exceeds m_pesRemaining. Slot bytes beyond the staging area's
// size go straight into the slot, which never overlaps bytes handed back.
void PvaMuxer::AcceptAudioBytes(const std::uint8_t* bytes, std::uint32_t count) {
  if (count == 0)
    return;
  const std::uint32_t offset = m_slotLength - m_pesRemaining; // slot position of bytes[0]
  const std::uint32_t staged = offset < m_audio.size ? std::min(count, m_audio.size - offset) : 0;
  if (staged > 0) {
    std::memcpy(m_audio.begin + offset, bytes, staged);
    m_audio.write = m_audio.begin + offset + staged;
  }
  if (count > staged)
    std::memcpy(m_pesSlot + offset + staged, bytes + staged, count - staged);
  m_pesRemaining -= count;
  if (m_pesRemaining == 0) {
    std::memcpy(m_pesSlot, m_audio.begin, static_cast<std::size_t>(m_audio.write - m_audio.begin));
    m_audio.write = m_audio.begin;
  }
}

// An audio PES packet that will never be completed in its slot: the slot gets
// what arrived, zeros for the rest, and keeps its announced PES_packet_length.
void PvaMuxer::FinishPendingAudioPes() {
  if (m_firstPack || m_pesRemaining == 0)
    return;
  const std::uint32_t received = m_slotLength - m_pesRemaining;
  std::memcpy(m_pesSlot, m_audio.begin, static_cast<std::size_t>(m_audio.write - m_audio.begin));
  std::memset(m_pesSlot + received, 0, m_pesRemaining);
  m_pesRemaining = 0;
  m_audio.write = m_audio.begin;
}

} // namespace korvane
