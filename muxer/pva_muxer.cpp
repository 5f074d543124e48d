#include "muxer/pva_muxer.h"

#include <cstring>
#include <initializer_list>

#include "codec/program_stream.h"

namespace korvane {
namespace {

static_assert(codec::kStartCodeSize == PvaMuxer::kEndCodeSize);

void Rewind(ByteBuffer& buffer) {
  buffer.read = buffer.begin;
  buffer.write = buffer.begin;
}

} // namespace

PvaMuxer::PvaMuxer(BlockAllocator& allocator) : m_allocator(allocator) { Init(); }

PvaMuxer::~PvaMuxer() { Free(); }

void PvaMuxer::Init() {
  m_audioPts = 0;
  m_pesRemaining = 0;
  m_pesSlot = nullptr;
  m_slotLength = 0;
  m_packScr = 0;
  m_handedBack = 0;
  m_audio = {};
  m_video = {};
  m_out = {};

  // Every request is made even after one has failed, in this order.
  m_audio.begin = m_allocator.Allocate(kAudioBufferSize);
  m_video.begin = m_allocator.Allocate(kVideoBufferSize);
  m_out.begin = m_allocator.Allocate(kOutputBufferSize);
  m_endCode = m_allocator.Allocate(kEndCodeSize);

  if (!m_audio.begin || !m_video.begin || !m_out.begin || !m_endCode) {
    Free();
    return;
  }

  codec::WriteStartCode(m_endCode, codec::kProgramEndCode);
  m_audio.size = kAudioBufferSize;
  m_video.size = kVideoBufferSize;
  m_out.size = kOutputBufferSize;
  Rewind(m_audio);
  Rewind(m_video);
  Rewind(m_out);
  std::memset(m_audio.begin, 0, m_audio.size);
  std::memset(m_video.begin, 0, m_video.size);
  std::memset(m_out.begin, 0, m_out.size);
  m_firstPack = true;
  m_waitVideoPts = true;
  m_timeBase = {};
  m_ready = true;
}

void PvaMuxer::Free() {
  for (std::uint8_t** block : {&m_audio.begin, &m_video.begin, &m_out.begin, &m_endCode}) {
    if (*block)
      m_allocator.Release(*block);
    *block = nullptr;
  }
  m_audio = {};
  m_video = {};
  m_out = {};
  m_ready = false;
}

void PvaMuxer::Reset() {
  if (!m_ready)
    return; // no blocks to empty
  Rewind(m_audio);
  Rewind(m_video);
  // Bytes just handed back stay as they are until the caller's next call; the
  // rest of m_out is emptied.
  m_out.read = m_out.begin;
  m_out.write = m_out.begin + m_handedBack;
  std::memset(m_audio.begin, 0, m_audio.size);
  std::memset(m_video.begin, 0, m_video.size);
  std::memset(m_out.write, 0, m_out.size - m_handedBack);
  m_firstPack = true;
  m_waitVideoPts = true;
}

} // namespace korvane
