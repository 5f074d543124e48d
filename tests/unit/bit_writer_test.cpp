#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "codec/bit_writer.h"
#include "support/pva_builder.h"

namespace korvane::codec {
namespace {

using test::Bytes;

struct Field {
  std::uint32_t value;
  unsigned bits;
};

struct BitWriterCase {
  const char* name;
  std::vector<Field> fields;
  Bytes expected; // the bytes begun, the last one zero-filled
  std::size_t bitCount;
};

class BitWriterTest : public ::testing::TestWithParam<BitWriterCase> {};

TEST_P(BitWriterTest, WritesMostSignificantBitFirstAcrossBytes) {
  const BitWriterCase& c = GetParam();
  Bytes bytes(16, 0xEE); // whatever was there before is cleared
  BitWriter bits(bytes);
  for (const Field& field : c.fields)
    bits.Put(field.value, field.bits);
  EXPECT_FALSE(bits.Overflowed());
  EXPECT_EQ(bits.BitCount(), c.bitCount);
  ASSERT_EQ(bits.ByteCount(), c.expected.size());
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.expected.size())), c.expected);
  EXPECT_EQ(bytes[c.expected.size()], 0xEE) << "a byte not yet begun was touched";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BitWriterTest,
    ::testing::Values(
        // A picture header: picture_start_code, temporal_reference 5, P, vbv_delay 0xFFFF, '0', '111', '0'.
        BitWriterCase{"PictureHeader",
                      {{0x00000100, 32}, {5, 10}, {2, 3}, {0xFFFF, 16}, {0, 1}, {7, 3}, {0, 1}},
                      {0x00, 0x00, 0x01, 0x00, 0x01, 0x57, 0xFF, 0xFB, 0x80},
                      66},
        BitWriterCase{"OnlyTheLowBitsOfAValue", {{0xFFFFFFF5, 4}, {0x3, 2}}, {0x5C}, 6},
        BitWriterCase{"FieldsOfOneBit",
                      {{1, 1}, {0, 1}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {1, 1}},
                      {0xB1, 0x80},
                      9},
        BitWriterCase{
            "ThirtyTwoBitsOffTheByteBoundary", {{1, 3}, {0xDEADBEEF, 32}}, {0x3B, 0xD5, 0xB7, 0xDD, 0xE0}, 35},
        BitWriterCase{"NoBitsAtAll", {{0xFF, 0}}, {}, 0}),
    [](const auto& instance) { return instance.param.name; });

TEST(BitWriter, AlignsWithZeroBitsAndFillsWithZeroBytes) {
  Bytes bytes(8, 0xEE);
  BitWriter bits(bytes);
  bits.Put(0x7, 3);
  bits.AlignWithZeros();
  EXPECT_EQ(bits.BitCount(), 8u);
  bits.AlignWithZeros(); // already aligned: nothing
  EXPECT_EQ(bits.BitCount(), 8u);
  bits.Put(1, 1);
  bits.FillZerosTo(5);
  EXPECT_FALSE(bits.Overflowed());
  EXPECT_EQ(bytes, (Bytes{0xE0, 0x80, 0x00, 0x00, 0x00, 0xEE, 0xEE, 0xEE}));
}

// The writer's bytes are the first three of a larger buffer: nothing behind
// them may change, whatever is asked of it.
TEST(BitWriter, NeverWritesPastItsBytesAndStaysFullOnceAFieldDidNotFit) {
  Bytes buffer(6, 0xEE);
  BitWriter bits(std::span<std::uint8_t>(buffer).first(3));
  bits.Put(0xABCD, 16);
  bits.Put(0x1FF, 9); // one bit too many: left out whole
  EXPECT_TRUE(bits.Overflowed());
  EXPECT_EQ(bits.BitCount(), 16u);
  bits.Put(0x1, 1); // would fit, but the stream already lost a field
  bits.FillZerosTo(6);
  bits.Put(0xFFFFFFFF, 33); // wider than any field
  EXPECT_EQ(bits.BitCount(), 16u);
  EXPECT_EQ(buffer, (Bytes{0xAB, 0xCD, 0xEE, 0xEE, 0xEE, 0xEE}));
}

// Zero bytes asked for beyond the writer's bytes: they are filled to their
// end, nothing behind them, and the writer is full.
TEST(BitWriter, FillsZerosToItsEndWhenAskedForMore) {
  Bytes buffer(6, 0xEE);
  BitWriter bits(std::span<std::uint8_t>(buffer).first(4));
  bits.Put(0x5, 3);
  bits.FillZerosTo(6);
  EXPECT_TRUE(bits.Overflowed());
  EXPECT_EQ(bits.BitCount(), 32u);
  EXPECT_EQ(buffer, (Bytes{0xA0, 0x00, 0x00, 0x00, 0xEE, 0xEE}));
}

TEST(BitWriter, FillsItsBytesExactlyWithoutOverflowing) {
  Bytes buffer(3, 0xEE);
  BitWriter bits(std::span<std::uint8_t>(buffer).first(2));
  bits.Put(0x3, 2);
  bits.FillZerosTo(2);
  EXPECT_FALSE(bits.Overflowed());
  EXPECT_EQ(buffer, (Bytes{0xC0, 0x00, 0xEE}));
  bits.Put(0, 1);
  EXPECT_TRUE(bits.Overflowed());
}

TEST(BitWriter, AnEmptyBufferTakesNothing) {
  BitWriter bits(std::span<std::uint8_t>{});
  bits.Put(0, 0);
  EXPECT_FALSE(bits.Overflowed());
  bits.Put(1, 1);
  EXPECT_TRUE(bits.Overflowed());
  EXPECT_EQ(bits.ByteCount(), 0u);
}

} // namespace
} // namespace korvane::codec
