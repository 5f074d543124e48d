// Silent MPEG audio frames, byte by byte. Whether decoders take them as
// silence is checked by ffmpeg in tests/fillers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "codec/audio_crc.h"
#include "codec/audio_header.h"
#include "codec/silent_audio_frame.h"
#include "support/pva_builder.h"

namespace korvane::codec {
namespace {

using test::Bytes;

constexpr std::uint8_t kPaddingBit = 0x02;
constexpr std::uint8_t kUntouched = 0xEE;

struct SilentFrameCase {
  const char* name;
  Bytes header;              // of a real frame of the stream, padding_bit '0'
  std::uint32_t length;      // of the silent frame without padding
  std::size_t protectedBits; // what crc_check covers behind it: ISO/IEC 11172-3 2.4.3.1, counted by hand
};

void PrintTo(const SilentFrameCase& c, std::ostream* os) { *os << c.name; }

class SilentAudioFrameTest : public ::testing::TestWithParam<std::tuple<SilentFrameCase, bool>> {};

TEST_P(SilentAudioFrameTest, CopiesTheHeaderCodesNothingAndCarriesTheRightCrc) {
  const auto& [c, padding] = GetParam();
  const AudioFrameHeader source = *ParseAudioFrameHeader(c.header.data(), c.header.size());
  const std::uint32_t length = c.length + (padding ? (source.layer == 1 ? 4 : 1) : 0);
  ASSERT_EQ(SilentAudioFrameLength(c.header, padding), length);

  Bytes buffer(length + 8, kUntouched);
  ASSERT_EQ(WriteSilentAudioFrame(c.header, padding, buffer), length);
  EXPECT_TRUE(std::all_of(buffer.begin() + length, buffer.end(), [](std::uint8_t b) { return b == kUntouched; }));

  // Every header field as the stream's, padding_bit as asked.
  Bytes expectedHeader = c.header;
  expectedHeader[2] = static_cast<std::uint8_t>(padding ? expectedHeader[2] | kPaddingBit : expectedHeader[2]);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), expectedHeader);
  const std::optional<AudioFrameHeader> written = ParseAudioFrameHeader(buffer.data(), length);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->version, source.version);
  EXPECT_EQ(written->layer, source.layer);
  EXPECT_EQ(written->protection, source.protection);
  EXPECT_EQ(written->bitRate, source.bitRate);
  EXPECT_EQ(written->sampleRate, source.sampleRate);
  EXPECT_EQ(written->channels, source.channels);
  EXPECT_EQ(written->frameLength, length);

  // No allocation, no side information, no ancillary data: all zero.
  const std::size_t audioData = 4 + (source.protection ? 2 : 0);
  EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(audioData),
                          buffer.begin() + static_cast<std::ptrdiff_t>(length), [](std::uint8_t b) { return b == 0; }));
  if (source.protection) {
    const std::optional<std::uint16_t> crc =
        AudioFrameCrc(std::span<const std::uint8_t>(buffer).first(length), c.protectedBits);
    ASSERT_TRUE(crc.has_value());
    EXPECT_EQ(buffer[4], *crc >> 8);
    EXPECT_EQ(buffer[5], *crc & 0xFF);
  }
}

TEST_P(SilentAudioFrameTest, WritesNothingIntoARoomOneByteShort) {
  const auto& [c, padding] = GetParam();
  const std::size_t length = SilentAudioFrameLength(c.header, padding);
  Bytes buffer(length + 1, kUntouched);
  EXPECT_EQ(WriteSilentAudioFrame(c.header, padding, std::span<std::uint8_t>(buffer).first(length - 1)), 0u);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == kUntouched; }));
}

// Headers: FF, then ID/layer/protection_bit (MPEG-1: FE/FF Layer I, FC/FD II,
// FA/FB III; 13818-3: F6, F4, F2; MPEG 2.5: E2), bitrate_index and
// sampling_frequency, mode, mode_extension, copyright, original/copy, emphasis.
// Protected bits: 4 per allocation in Layer I; the nbal widths of Tables B.2a
// (88 per channel), B.2b (94), B.2c (26), B.2d (38) and 13818-3 B.1 (75) in
// Layer II, with one allocation for both channels from the bound on in joint
// stereo; the side information in Layer III.
const SilentFrameCase kCases[] = {
    {"Layer2Broadcast", {0xFF, 0xFD, 0xA4, 0x04}, 576, 176},
    {"Layer2WithCrc", {0xFF, 0xFC, 0xA4, 0x04}, 576, 176},
    {"Layer2JointStereoBound8", {0xFF, 0xFC, 0xA4, 0x5C}, 576, 8 * 2 * 4 + 56},
    {"Layer2DualChannel", {0xFF, 0xFC, 0xA4, 0x84}, 576, 176},
    {"Layer2Mono96kTableA", {0xFF, 0xFC, 0x64, 0xC4}, 288, 88},
    {"Layer2At44100TableA", {0xFF, 0xFC, 0x80, 0x04}, 417, 176},
    {"Layer2At44100TableB", {0xFF, 0xFC, 0xA0, 0x04}, 626, 188},
    {"Layer2At48000TableC", {0xFF, 0xFC, 0x44, 0x04}, 192, 52},
    {"Layer2At32000TableD", {0xFF, 0xFC, 0x48, 0x04}, 288, 76},
    {"Layer2PrivateCopyrightEmphasis", {0xFF, 0xFD, 0xA5, 0x0D}, 576, 176},
    {"Layer2LowRate24000", {0xFF, 0xF4, 0x84, 0x04}, 384, 150},
    {"Layer2LowRate22050JointStereo", {0xFF, 0xF4, 0x80, 0x44}, 417, 4 * 2 * 4 + 59},
    {"Layer2LowRate16000Mono", {0xFF, 0xF4, 0x48, 0xC4}, 288, 75},
    {"Layer1Stereo", {0xFF, 0xFE, 0xC4, 0x04}, 384, 256},
    {"Layer1Mono44100", {0xFF, 0xFE, 0x60, 0xC4}, 208, 128},
    {"Layer1JointStereoBound4", {0xFF, 0xFE, 0xC4, 0x44}, 384, 4 * 2 * 4 + 28 * 4},
    {"Layer1JointStereoBound16", {0xFF, 0xFE, 0xC4, 0x74}, 384, 16 * 2 * 4 + 16 * 4},
    {"Layer1LowRate24000", {0xFF, 0xF6, 0x84, 0x04}, 256, 256},
    {"Layer3JointStereo44100", {0xFF, 0xFA, 0x90, 0x64}, 417, 256},
    {"Layer3Mono48000", {0xFF, 0xFA, 0x54, 0xC4}, 192, 136},
    {"Layer3At32000", {0xFF, 0xFA, 0xE8, 0x04}, 1440, 256},
    {"Layer3LowRate24000", {0xFF, 0xF2, 0x84, 0x44}, 192, 136},
    {"Layer3LowRate22050Mono", {0xFF, 0xF2, 0x40, 0xC4}, 104, 72},
    {"Layer3SmallestFrame", {0xFF, 0xF2, 0x14, 0x04}, 24, 136},
    {"Layer3Mpeg25At8000", {0xFF, 0xE2, 0x18, 0x04}, 72, 136},
};

INSTANTIATE_TEST_SUITE_P(Table, SilentAudioFrameTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()), [](const auto& instance) {
                           return std::string(std::get<0>(instance.param).name) +
                                  (std::get<1>(instance.param) ? "Padded" : "");
                         });

TEST(SilentAudioFrame, RefusesHeadersItCannotFill) {
  const struct {
    const char* name;
    Bytes header;
  } cases[] = {
      {"ThreeBytes", {0xFF, 0xFD, 0xA4}},
      {"NoSyncword", {0xFF, 0x7D, 0xA4, 0x04}},
      {"ReservedId", {0xFF, 0xEB, 0xA4, 0x04}},
      {"ReservedLayer", {0xFF, 0xF9, 0xA4, 0x04}},
      {"FreeFormat", {0xFF, 0xFD, 0x04, 0x04}},
      {"ForbiddenBitrate", {0xFF, 0xFD, 0xF4, 0x04}},
      {"ReservedSamplingFrequency", {0xFF, 0xFD, 0xAC, 0x04}},
      // 32 bytes, but the allocation of two channels alone takes 32 behind the header.
      {"Layer1StereoAt32kbits", {0xFF, 0xFF, 0x14, 0x04}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes buffer(2000, kUntouched);
    EXPECT_EQ(SilentAudioFrameLength(c.header, false), 0u);
    EXPECT_EQ(WriteSilentAudioFrame(c.header, false, buffer), 0u);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == kUntouched; }));
  }
  // The same in one channel fits.
  EXPECT_EQ(SilentAudioFrameLength(Bytes{0xFF, 0xFF, 0x14, 0xC4}, false), 32u);
}

// Every header with a syncword, in every mode and mode_extension: a frame is
// written whole into the room it asked for, reads back as a frame of that
// length, and nothing is written into less room or beyond it.
TEST(SilentAudioFrame, WritesEveryHeaderWithinItsRoom) {
  Bytes buffer;
  unsigned written = 0;
  for (unsigned idLayerProtection = 0xE0; idLayerProtection <= 0xFF; ++idLayerProtection) {
    for (unsigned rateAndFrequency = 0; rateAndFrequency <= 0xFF; ++rateAndFrequency) {
      for (unsigned modes = 0; modes < 16; ++modes) {
        const Bytes header{0xFF, static_cast<std::uint8_t>(idLayerProtection),
                           static_cast<std::uint8_t>(rateAndFrequency), static_cast<std::uint8_t>(modes << 4)};
        const std::size_t length = SilentAudioFrameLength(header, false);
        buffer.assign(length + 1, kUntouched);
        if (length == 0) {
          ASSERT_EQ(WriteSilentAudioFrame(header, false, buffer), 0u);
          ASSERT_EQ(buffer[0], kUntouched);
          continue;
        }
        ASSERT_EQ(WriteSilentAudioFrame(header, false, std::span<std::uint8_t>(buffer).first(length - 1)), 0u);
        ASSERT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == kUntouched; }));
        ASSERT_EQ(WriteSilentAudioFrame(header, false, std::span<std::uint8_t>(buffer).first(length)), length);
        ASSERT_EQ(buffer[length], kUntouched);
        const auto parsed = ParseAudioFrameHeader(buffer.data(), length);
        ASSERT_TRUE(parsed.has_value());
        ASSERT_EQ(parsed->frameLength, length);
        ++written;
      }
    }
  }
  EXPECT_GT(written, 10000u) << "most headers make a frame";
}

// A stretch of silent frames padded as SilentFramePadding says holds, after n
// frames, the whole slots of n nominal frames: it keeps the stream's rate.
TEST(SilentAudioFrame, PaddingKeepsTheNominalRateOverALongStretch) {
  const struct {
    const char* name;
    Bytes header;
    std::uint64_t slotsTimesRate; // slots per frame times the sampling frequency
    std::uint32_t sampleRate;
    std::uint32_t slotBytes;
  } cases[] = {
      {"Layer3At44100", {0xFF, 0xFB, 0x90, 0x64}, 144ull * 128000, 44100, 1},
      {"Layer2At44100", {0xFF, 0xFD, 0xA0, 0x04}, 144ull * 192000, 44100, 1},
      {"Layer1At44100", {0xFF, 0xFF, 0x60, 0xC4}, 12ull * 192000, 44100, 4},
      {"Layer3LowRate22050", {0xFF, 0xF3, 0x40, 0xC4}, 72ull * 32000, 22050, 1},
      {"Layer3Mpeg25At11025", {0xFF, 0xE3, 0x10, 0x04}, 72ull * 8000, 11025, 1},
      {"Layer2At48000", {0xFF, 0xFD, 0xA4, 0x04}, 144ull * 192000, 48000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t bytes = 0;
    unsigned padded = 0;
    // Past one whole period of the sequence (sampleRate frames), to see it wrap.
    for (std::uint64_t n = 1; n <= 2 * std::uint64_t{c.sampleRate} + 3; ++n) {
      const bool padding = SilentFramePadding(c.header, n - 1);
      padded += padding ? 1 : 0;
      bytes += SilentAudioFrameLength(c.header, padding);
      ASSERT_EQ(bytes, n * c.slotsTimesRate / c.sampleRate * c.slotBytes) << "after " << n << " frames";
    }
    EXPECT_EQ(padded > 0, c.slotsTimesRate % c.sampleRate != 0);
  }
}

// crc_check of a real frame: libtwolame's first Layer II frame of digital
// silence (192 kbit/s, 48 kHz, stereo, Table B.2a), up to its last protected
// bit: 176 bits of allocation and 2 bits of scfsi for each of its 36
// allocated subbands.
TEST(AudioFrameCrc, AgreesWithAnEncoder) {
  const Bytes frame{0xFF, 0xFC, 0xA4, 0x00, 0xA0, 0xCB, 0x22, 0x33, 0x33, 0x55, 0x66, 0x65, 0x55,
                    0x44, 0x44, 0x33, 0x33, 0x6D, 0x24, 0x92, 0x48, 0x92, 0x40, 0x00, 0x00, 0x00,
                    0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(AudioFrameCrc(frame, 248), 0xA0CB);
  EXPECT_NE(AudioFrameCrc(frame, 247), 0xA0CB);
  EXPECT_EQ(AudioFrameCrc(frame, 249), std::nullopt) << "past the bytes given";
  EXPECT_EQ(AudioFrameCrc(Bytes{0xFF, 0xFC, 0xA4, 0x00, 0xA0}, 0), std::nullopt);
}

} // namespace
} // namespace korvane::codec
