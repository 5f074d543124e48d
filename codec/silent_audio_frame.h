#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvane::codec {

// Frames of digital silence in the format of an MPEG audio stream (ISO/IEC
// 11172-3 Layers I, II and III, with the lower sampling frequencies of 13818-3
// and MPEG 2.5), to fill a stretch whose frames were lost, so that every frame
// after it keeps its time.
//
// streamHeader is the 4-byte header of a real frame of the stream (syncword to
// emphasis). The silent frame copies every field of it, layer, bitrate_index,
// sampling_frequency, mode, mode_extension, copyright, original/copy, emphasis,
// private_bit and protection_bit, except padding_bit, which is the caller's.
// (AudioFrameHeader keeps only what the rest of the program reads, not the
// mode, the mode_extension or the emphasis, so the bytes are taken here.)
//
// The audio data says "nothing in any subband": an all-zero bit allocation in
// Layers I and II, so that no scale factors and no samples follow, and in Layer
// III zero side information (main_data_begin 0, part2_3_length 0, big_values 0,
// scalefac_compress 0), so that the frame takes nothing from the bit reservoir
// and codes no spectral values. The rest of the frame is zero ancillary_data.
// With protection_bit '0' the frame carries the crc_check word that a decoder
// checking it accepts.
//
// In Layer III the first real frame after a filled stretch may take part of
// its main data from the frames before it (main_data_begin); those bytes went
// with the lost frames, and the silent frames in their place hold zeros there,
// so that frame decodes wrongly, as it would right after any gap. The frames
// after it are whole again.

// The length of that silent frame in bytes, header included; 0 when
// streamHeader is no frame header that a silent frame can be made from: fewer
// than 4 bytes, no syncword, a reserved ID, layer or sampling_frequency, the
// free format or the forbidden bitrate_index, or a frame too short for its own
// bit allocation (Layer I in two channels at 32 kbit/s).
std::size_t SilentAudioFrameLength(std::span<const std::uint8_t> streamHeader, bool padding);

// Writes the silent frame to dest and answers its length; answers 0 and writes
// nothing when SilentAudioFrameLength does, or when dest is shorter than it.
std::size_t WriteSilentAudioFrame(std::span<const std::uint8_t> streamHeader, bool padding,
                                  std::span<std::uint8_t> dest);

// The padding_bit for the index-th frame (from 0) of a stretch of silent
// frames. Without padding a frame is floor(144 * bit rate / sampling
// frequency) bytes in Layers II and III (72 in the lower sampling frequencies
// of Layer III), floor(12 * bit rate / sampling frequency) 4-byte slots in
// Layer I. At 48, 32, 24 and 16 kHz that is exact and no frame is padded. At
// 44.1 kHz and the rates derived from it the stream pads some frames to keep
// its nominal bit rate: frames left unpadded all through a long gap carry up
// to one slot per frame less, 0.23 % at 128 kbit/s, 132 kB in an hour.
// Their times do not change, each frame is one frame's samples whatever its
// length, but a multiplexer that paces a constant-rate stream by its bytes
// would see the rate drop. This sequence pads the stretch as the stream
// itself would: after n frames the stretch holds the whole slots of n nominal
// frames.
bool SilentFramePadding(std::span<const std::uint8_t> streamHeader, std::uint64_t index);

} // namespace korvane::codec
