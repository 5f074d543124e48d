#pragma once

#include <cstdint>

#include "muxer/pva_muxer.h"
#include "support/pva_builder.h"

namespace korvane {

// White-box view of a converter for the unit tests.
struct PvaMuxerInspector {
  PvaMuxer& muxer;

  std::int64_t timeOffset() const { return muxer.m_timeBase.Offset(); }
  std::int64_t lastAudioPts() const { return muxer.m_lastAudioPts; }
  bool firstPack() const { return muxer.m_firstPack; }
  bool waitVideoPts() const { return muxer.m_waitVideoPts; }
  std::int64_t audioPts() const { return muxer.m_audioPts; }
  std::uint32_t pesRemaining() const { return muxer.m_pesRemaining; }
  std::size_t slotOffset() const { return static_cast<std::size_t>(muxer.m_pesSlot - muxer.m_out.begin); }

  test::Bytes staged() const { return {muxer.m_audio.begin, muxer.m_audio.write}; }
  // Everything in m_out, bytes handed back by the latest call included.
  test::Bytes placed() const { return {muxer.m_out.begin, muxer.m_out.write}; }
  test::Bytes pendingVideo() const { return {muxer.m_video.read, muxer.m_video.write}; }
  bool pendingAtFront() const { return muxer.m_video.read == muxer.m_video.begin; }
  const std::uint8_t* outBegin() const { return muxer.m_out.begin; }

  // Fixes a time base without an audio packet, for tests of the video path:
  // nothing placed, no audio PES packet pending.
  void FixTimeBase(std::int64_t timeOffset, std::int64_t lastAudioPts) {
    muxer.m_timeBase.Fix(timeOffset + timeline::TimeBase::kOriginLead);
    muxer.m_lastAudioPts = lastAudioPts;
    muxer.m_packScr = 0;
    muxer.m_pesRemaining = 0;
    muxer.m_firstPack = false;
  }
};

} // namespace korvane
