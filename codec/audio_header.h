#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvane::codec {

// The 4-byte header of an MPEG audio frame: ISO/IEC 11172-3, with the lower
// sampling frequencies of ISO/IEC 13818-3 (ID '0') and of the common
// "MPEG 2.5" extension (a syncword of 11 bits).
struct AudioFrameHeader {
  enum class Version : std::uint8_t { Mpeg1, Mpeg2, Mpeg25 };

  Version version = Version::Mpeg1;
  std::uint8_t layer = 0;        // 1, 2 or 3
  bool protection = false;       // a CRC word follows the header
  std::uint32_t bitRate = 0;     // bit/s; 0 in the free format
  std::uint32_t sampleRate = 0;  // Hz
  std::uint8_t channels = 0;     // 1 for single_channel mode, else 2
  std::uint32_t frameLength = 0; // bytes, header included; 0 in the free format
  std::uint32_t samplesPerFrame = 0;

  // The fields that stay the same from frame to frame of one stream.
  bool SameStreamAs(const AudioFrameHeader& other) const {
    return version == other.version && layer == other.layer && sampleRate == other.sampleRate;
  }
};

inline constexpr std::size_t kAudioFrameHeaderBytes = 4;

// Reads at most size bytes; answers nothing when they are fewer than 4, lack
// the syncword, or hold a reserved layer, sampling_frequency or ID, or the
// forbidden bitrate_index '1111'.
std::optional<AudioFrameHeader> ParseAudioFrameHeader(const std::uint8_t* bytes, std::size_t size);

// "mp1", "mp2", "mp3".
const char* AudioCodecName(const AudioFrameHeader& header);

} // namespace korvane::codec
