// MPEG audio frame headers (ISO/IEC 11172-3 2.4.2.3, ISO/IEC 13818-3 2.4.2.3).

#include "codec/audio_header.h"

#include <array>

namespace korvane::codec {
namespace {

constexpr std::uint8_t kBitRateIndexForbidden = 0x0F;
constexpr std::uint8_t kSamplingFrequencyReserved = 0x03;

// bitrate_index 0 (free format) to 14, in kbit/s.
using BitRateTable = std::array<std::uint16_t, 15>;
constexpr BitRateTable kMpeg1Layer1{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
constexpr BitRateTable kMpeg1Layer2{0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr BitRateTable kMpeg1Layer3{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr BitRateTable kLowRateLayer1{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
constexpr BitRateTable kLowRateLayer23{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// sampling_frequency 0 to 2 of ISO/IEC 11172-3; ID '0' halves them, MPEG 2.5 quarters them.
constexpr std::array<std::uint32_t, 3> kMpeg1SampleRates{44100, 48000, 32000};

const BitRateTable& BitRates(AudioFrameHeader::Version version, std::uint8_t layer) {
  if (version == AudioFrameHeader::Version::Mpeg1)
    return layer == 1 ? kMpeg1Layer1 : layer == 2 ? kMpeg1Layer2 : kMpeg1Layer3;
  return layer == 1 ? kLowRateLayer1 : kLowRateLayer23;
}

std::uint32_t SamplesPerFrame(AudioFrameHeader::Version version, std::uint8_t layer) {
  if (layer == 1)
    return 384;
  if (layer == 3 && version != AudioFrameHeader::Version::Mpeg1)
    return 576;
  return 1152;
}

// Slots per frame: 4-byte slots in Layer I, bytes in Layers II and III.
std::uint32_t FrameLength(const AudioFrameHeader& header, bool padding) {
  if (header.bitRate == 0)
    return 0;
  const std::uint32_t pad = padding ? 1 : 0;
  if (header.layer == 1)
    return (12 * header.bitRate / header.sampleRate + pad) * 4;
  return header.samplesPerFrame / 8 * header.bitRate / header.sampleRate + pad;
}

} // namespace

std::optional<AudioFrameHeader> ParseAudioFrameHeader(const std::uint8_t* bytes, std::size_t size) {
  // byte 0-1: syncword (11 or 12 bits), ID, layer, protection_bit
  if (size < kAudioFrameHeaderBytes || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
    return std::nullopt;
  AudioFrameHeader header;
  switch ((bytes[1] >> 3) & 0x03) { // the syncword's last bit, then ID
  case 0x3: header.version = AudioFrameHeader::Version::Mpeg1; break;
  case 0x2: header.version = AudioFrameHeader::Version::Mpeg2; break;
  case 0x0: header.version = AudioFrameHeader::Version::Mpeg25; break;
  default: return std::nullopt;
  }
  const std::uint8_t layerBits = (bytes[1] >> 1) & 0x03; // '11' Layer I, '10' II, '01' III, '00' reserved
  if (layerBits == 0)
    return std::nullopt;
  header.layer = static_cast<std::uint8_t>(4 - layerBits);
  header.protection = (bytes[1] & 0x01) == 0; // protection_bit '0': a CRC follows

  // byte 2: bitrate_index, sampling_frequency, padding_bit, private_bit
  const std::uint8_t bitRateIndex = bytes[2] >> 4;
  const std::uint8_t samplingFrequency = (bytes[2] >> 2) & 0x03;
  const bool padding = (bytes[2] & 0x02) != 0;
  if (bitRateIndex == kBitRateIndexForbidden || samplingFrequency == kSamplingFrequencyReserved)
    return std::nullopt;
  header.bitRate = std::uint32_t{BitRates(header.version, header.layer)[bitRateIndex]} * 1000;
  header.sampleRate = kMpeg1SampleRates[samplingFrequency];
  if (header.version == AudioFrameHeader::Version::Mpeg2)
    header.sampleRate /= 2;
  else if (header.version == AudioFrameHeader::Version::Mpeg25)
    header.sampleRate /= 4;

  // byte 3: mode, mode_extension, copyright, original/copy, emphasis
  constexpr std::uint8_t kSingleChannel = 0x3;
  header.channels = (bytes[3] >> 6) == kSingleChannel ? 1 : 2;
  header.samplesPerFrame = SamplesPerFrame(header.version, header.layer);
  header.frameLength = FrameLength(header, padding);
  return header;
}

const char* AudioCodecName(const AudioFrameHeader& header) {
  static constexpr const char* kNames[] = {"", "mp1", "mp2", "mp3"};
  return kNames[header.layer & 0x03];
}

} // namespace korvane::codec
