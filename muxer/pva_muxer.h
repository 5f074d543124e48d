#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/block_allocator.h"
#include "timeline/time_base.h"

namespace korvane {

// One work buffer of the converter: a heap block and two positions into it,
// with begin <= read <= write <= begin + size.
struct ByteBuffer {
  std::uint8_t* begin = nullptr;
  std::uint32_t size = 0;        // capacity of the block in bytes
  std::uint8_t* write = nullptr; // next free byte: data is appended here
  std::uint8_t* read = nullptr;  // first byte not yet taken out
};

// The converter: turns PVA packets, one at a time, into an MPEG-2 program
// stream (ProcessPacket) or into the bare video elementary stream
// (ExtractVideo). A run makes one, feeds it every packet of the input and
// writes whatever each call hands back before the next call.
class PvaMuxer {
public:
  static constexpr std::uint32_t kAudioBufferSize = 65536;
  static constexpr std::uint32_t kVideoBufferSize = 65536;
  static constexpr std::uint32_t kOutputBufferSize = 0xD7000; // 880,640
  static constexpr std::uint32_t kEndCodeSize = 4;

  // Obtains the buffers at once. When that fails, IsReady() is false and every
  // later call yields nothing.
  explicit PvaMuxer(BlockAllocator& allocator = BlockAllocator::Heap());
  virtual ~PvaMuxer();
  PvaMuxer(const PvaMuxer&) = delete;
  PvaMuxer& operator=(const PvaMuxer&) = delete;

  void Init();
  void Free();
  void Reset();

  bool IsReady() const noexcept { return m_ready; }

  // Video elementary-stream extraction: points out at the video bytes that the
  // packet contributes, inside the packet itself, and returns their count.
  std::int32_t ExtractVideo(std::uint8_t* packet, std::int32_t length, std::uint8_t*& out);

  // Program-stream entry: one call per packet, then one with packet == nullptr
  // at the end of the input. Returns the count of program-stream bytes at out,
  // valid until the next call.
  std::int32_t ProcessPacket(std::uint8_t* packet, std::int32_t length, std::uint8_t*& out);

private:
  friend struct PvaMuxerInspector; // white-box access for the unit tests

  std::int32_t ProcessAudio(std::uint8_t* packet, std::int32_t length, std::uint8_t*& out);
  std::int32_t ProcessVideo(std::uint8_t* packet, std::int32_t length, std::uint8_t*& out);

  // Audio path (audio_path.cpp)
  void StartAudioPes(const std::uint8_t* payload, std::uint32_t payloadLength, std::uint32_t stagedHeaderBytes,
                     std::uint32_t pesTotal);
  void ContinueAudioPes(const std::uint8_t* payload, std::uint32_t payloadLength);
  void AcceptAudioBytes(const std::uint8_t* bytes, std::uint32_t count);
  void FinishPendingAudioPes();
  std::uint32_t OpenAudioPack(std::int64_t rebasedPts);
  std::uint32_t ClosingBitRate(std::uint32_t packSize, std::int64_t nextScr) const;

  // Pack hand-over (pack_output.cpp, packet_dispatch.cpp)
  std::int32_t EndOfStream(std::uint8_t*& out);
  std::int32_t HandBackPack(std::uint32_t bitRate, std::uint8_t*& out);
  std::int32_t HandBackIfCrowded(std::uint8_t*& out);
  void ReclaimHandedBack();

  // Video path (video_path.cpp)
  void EmitVideoPes(std::uint32_t payloadLength, std::int64_t pts);
  void FlushPendingVideo();

  BlockAllocator& m_allocator;

  timeline::TimeBase m_timeBase;   // origin 9000 ticks before the first audio PTS
  std::int64_t m_lastAudioPts = 0; // rebased PTS of the latest audio PES packet with one
  std::uint8_t* m_endCode = nullptr;
  bool m_ready = false;
  bool m_waitVideoPts = true; // no video time stamp taken yet
  bool m_firstPack = true;    // no pack opened yet: no time base
  ByteBuffer m_audio;         // staging of the audio PES packet being received
  ByteBuffer m_video;         // video bytes not yet in a PES packet
  ByteBuffer m_out;           // the pack being assembled, behind what was handed back

  // The audio PES packet in reception, and the pack it belongs to. Each
  // converter keeps its own, so that converters alive at the same time (two
  // threads, a batch, a library caller) never write into each other's buffers.
  std::int64_t m_audioPts = 0;       // latest codec::ReadPts answer, rebased once it is a PTS
  std::uint32_t m_pesRemaining = 0;  // bytes of the current audio PES packet still to come
  std::uint8_t* m_pesSlot = nullptr; // its reserved room in m_out
  std::uint32_t m_slotLength = 0;    // staged pack/system header bytes + total of the current audio PES packet
  std::int64_t m_packScr = 0;        // SCR base the open pack was opened with
  std::uint32_t m_handedBack = 0;    // bytes at m_out.begin the caller holds until its next call
};

} // namespace korvane
