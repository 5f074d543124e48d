#pragma once

#include <cstdint>
#include <iterator>

#include "codec/program_stream.h"
#include "codec/program_stream_headers.h"

namespace korvane {

// Figures of the program stream the converter writes.

// program_mux_rate 10000 (units of 50 bytes/s): a pack's rate until it is known.
inline constexpr std::uint32_t kNominalBitRate = 4000000;

// The audio PES packet that opens a pack is presented this many 90 kHz ticks
// (100 ms) after the pack's SCR; the first one of a stream at 9000.
inline constexpr std::int64_t kAudioPtsLead = 9000;

inline constexpr std::uint32_t kVideoPesPayload = 2048; // payload of a video PES packet between time stamps

// The system header of the first pack: one MPEG audio and one MPEG video stream,
// whatever stream ids the PES packets carry; rate_bound 25000 (1,250,000 bytes
// per second), audio and video locked to the system clock, P-STD buffers of
// 8192 bytes for audio and 358,400 bytes for video.
inline constexpr codec::SystemHeaderStream kSystemHeaderStreams[] = {
    {.streamId = codec::kAudioStreamId, .bufferBoundScale = false, .bufferSizeBound = 64},
    {.streamId = codec::kVideoStreamId, .bufferBoundScale = true, .bufferSizeBound = 350},
};
inline constexpr codec::SystemHeaderFields kSystemHeader{.rateBound = 25000,
                                                         .audioBound = 1,
                                                         .systemAudioLockFlag = true,
                                                         .systemVideoLockFlag = true,
                                                         .videoBound = 1,
                                                         .streams = kSystemHeaderStreams};
inline constexpr std::uint32_t kSystemHeaderSize = codec::SystemHeaderSize(std::size(kSystemHeaderStreams));

} // namespace korvane
