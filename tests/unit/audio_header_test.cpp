/*
 * Checks the audio frame header parser against a table of hand-made headers. Each row is a
 * parameter of one test, which parses the row's bytes and compares the outcome with what the row
 * expects, either a full set of fields or a rejection. The codec name is derived from the parsed
 * header, so it is checked only for rows that parse. Rows share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>

#include "codec/audio_header.h"
#include "support/pva_builder.h"

namespace korvane::codec {
namespace {

using test::Bytes;
using Version = AudioFrameHeader::Version;

struct Expected {
  Version version;
  std::uint8_t layer;
  // True when a CRC follows the header, which a cleared lowest bit in the second byte signals:
  // 0xFC gives true, 0xFD false.
  bool protection;
  std::uint32_t bitRate;
  std::uint32_t sampleRate;
  // Follows the top two bits of the fourth byte: 11, as in 0xC4, is one channel; 00 and 01, as in
  // 0x04 and 0x44, are two.
  std::uint8_t channels;
  // In bytes, samplesPerFrame / 8 * bitRate / sampleRate, rounded down to whole slots: 1152 / 8 *
  // 192000 / 48000 = 576, and 576 / 8 * 64000 / 24000 = 192.
  std::uint32_t frameLength;
  std::uint32_t samplesPerFrame;
  const char* codec;
};

struct AudioHeaderCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  Bytes bytes;
  // Empty when the parser must reject the bytes.
  std::optional<Expected> expected;
};

class AudioHeaderTest : public ::testing::TestWithParam<AudioHeaderCase> {};

TEST_P(AudioHeaderTest, ReadsTheFieldsOrRejects) {
  const AudioHeaderCase& c = GetParam();
  const auto header = ParseAudioFrameHeader(c.bytes.data(), c.bytes.size());
  ASSERT_EQ(header.has_value(), c.expected.has_value());
  // Both sides are empty here, since the assertion above has ended the test on a mismatch; going
  // on would dereference an empty optional.
  if (!header)
    return;
  const Expected& e = *c.expected;
  EXPECT_EQ(header->version, e.version);
  EXPECT_EQ(header->layer, e.layer);
  EXPECT_EQ(header->protection, e.protection);
  EXPECT_EQ(header->bitRate, e.bitRate);
  EXPECT_EQ(header->sampleRate, e.sampleRate);
  EXPECT_EQ(header->channels, e.channels);
  EXPECT_EQ(header->frameLength, e.frameLength);
  EXPECT_EQ(header->samplesPerFrame, e.samplesPerFrame);
  // Compares the characters, not the pointers.
  EXPECT_STREQ(AudioCodecName(*header), e.codec);
}

// The rejected rows each differ from Mp2Broadcast in a single byte or, for ThreeBytes, lack its
// last one, so a rejection can be put down to that change alone.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioHeaderTest,
    ::testing::Values(
        // Layer II, 192 kbit/s, 48 kHz, stereo: the broadcast case (ffmpeg's mp2 encoder).
        AudioHeaderCase{"Mp2Broadcast",
                        {0xFF, 0xFD, 0xA4, 0x04},
                        Expected{Version::Mpeg1, 2, false, 192000, 48000, 2, 576, 1152, "mp2"}},
        AudioHeaderCase{"Mp2WithCrc",
                        {0xFF, 0xFC, 0xA4, 0x04},
                        Expected{Version::Mpeg1, 2, true, 192000, 48000, 2, 576, 1152, "mp2"}},
        AudioHeaderCase{
            "Mp2Mono", {0xFF, 0xFD, 0x64, 0xC4}, Expected{Version::Mpeg1, 2, false, 96000, 48000, 1, 288, 1152, "mp2"}},
        // Layer III at 44.1 kHz: 144 * 128000 / 44100 = 417.96 bytes, plus the padding slot.
        AudioHeaderCase{
            "Mp3", {0xFF, 0xFB, 0x90, 0x64}, Expected{Version::Mpeg1, 3, false, 128000, 44100, 2, 417, 1152, "mp3"}},
        AudioHeaderCase{"Mp3Padded",
                        {0xFF, 0xFB, 0x92, 0x64},
                        Expected{Version::Mpeg1, 3, false, 128000, 44100, 2, 418, 1152, "mp3"}},
        // Layer I counts 4-byte slots: (12 * 160000 / 48000) * 4.
        AudioHeaderCase{
            "Mp1", {0xFF, 0xFF, 0x54, 0xC0}, Expected{Version::Mpeg1, 1, false, 160000, 48000, 1, 160, 384, "mp1"}},
        AudioHeaderCase{"Mp1Padded",
                        {0xFF, 0xFF, 0x56, 0xC0},
                        Expected{Version::Mpeg1, 1, false, 160000, 48000, 1, 164, 384, "mp1"}},
        // ISO/IEC 13818-3 lower sampling frequencies, and MPEG 2.5.
        AudioHeaderCase{"LowRateLayer3",
                        {0xFF, 0xF3, 0x84, 0x44},
                        Expected{Version::Mpeg2, 3, false, 64000, 24000, 2, 192, 576, "mp3"}},
        AudioHeaderCase{"LowRateLayer2",
                        {0xFF, 0xF5, 0x88, 0x44},
                        Expected{Version::Mpeg2, 2, false, 64000, 16000, 2, 576, 1152, "mp2"}},
        AudioHeaderCase{"LowRateLayer1",
                        {0xFF, 0xF7, 0xE4, 0x44},
                        Expected{Version::Mpeg2, 1, false, 256000, 24000, 2, 512, 384, "mp1"}},
        AudioHeaderCase{
            "Mpeg25", {0xFF, 0xE3, 0x44, 0x44}, Expected{Version::Mpeg25, 3, false, 32000, 12000, 2, 192, 576, "mp3"}},
        // The free format has no bitrate_index, so no frame length either.
        AudioHeaderCase{
            "FreeFormat", {0xFF, 0xFD, 0x04, 0x04}, Expected{Version::Mpeg1, 2, false, 0, 48000, 2, 0, 1152, "mp2"}},
        AudioHeaderCase{"NoSyncword", {0xFE, 0xFD, 0xA4, 0x04}, std::nullopt},
        AudioHeaderCase{"SyncwordCutShort", {0xFF, 0xDD, 0xA4, 0x04}, std::nullopt},
        AudioHeaderCase{"ReservedVersion", {0xFF, 0xEB, 0xA4, 0x04}, std::nullopt},
        AudioHeaderCase{"ReservedLayer", {0xFF, 0xF9, 0xA4, 0x04}, std::nullopt},
        AudioHeaderCase{"ForbiddenBitrateIndex", {0xFF, 0xFD, 0xF4, 0x04}, std::nullopt},
        AudioHeaderCase{"ReservedSamplingFrequency", {0xFF, 0xFD, 0xAC, 0x04}, std::nullopt},
        AudioHeaderCase{"ThreeBytes", {0xFF, 0xFD, 0xA4}, std::nullopt}),
    [](const auto& instance) { return instance.param.name; });

} // namespace
} // namespace korvane::codec
