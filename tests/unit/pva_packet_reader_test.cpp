/*
 * Checks how PvaPacketReader cuts a file into PVA packets and how it reports the end of the input
 * and malformed headers. The file tests build packet bytes, write them to a temporary file and
 * call Next until the status is no longer Packet. A returned packet may lie in the caller's
 * buffer, which the next call can overwrite, so its bytes must be used or copied before that. The
 * last test parses headers directly, without a file.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/file.h"
#include "pva/pva_packet.h"
#include "support/pva_builder.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::Bytes;

class PvaPacketReaderTest : public ::testing::Test {
protected:
  // Writes bytes to a file and reads every result until the input ends or fails.
  std::vector<PvaPacketReader::Result> ReadAll(const Bytes& fileBytes, std::vector<Bytes>* packets = nullptr) {
    const std::string path = m_dir.File("in.pva");
    test::WriteFile(path, fileBytes);
    File input;
    EXPECT_TRUE(input.OpenRead(path));
    PvaPacketReader reader(input);
    std::vector<PvaPacketReader::Result> results;
    std::uint8_t buffer[PVA_MAX_PACKET_SIZE];
    for (;;) {
      auto result = reader.Next(buffer);
      // The closing status is stored too, so n packets give n + 1 results.
      results.push_back(result);
      if (result.status != PvaPacketReader::Status::Packet)
        break;
      if (packets)
        packets->emplace_back(result.packet, result.packet + result.totalLength);
    }
    return results;
  }

  test::TempDir m_dir;
};

TEST_F(PvaPacketReaderTest, CutsBackToBackPacketsIncludingEmptyAndLargest) {
  const Bytes a = test::PvaPacket(1, 0x10, test::Pattern(PVA_MAX_PAYLOAD_SIZE));
  const Bytes b = test::PvaPacket(2, 0x00, {});
  // A packet has to come through whatever its stream id and flags, here 7 and 0xEF.
  const Bytes c = test::PvaPacket(7, 0xEF, test::Pattern(3));
  std::vector<Bytes> packets;
  auto results = ReadAll(test::Concat({a, b, c}), &packets);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].totalLength, PVA_MAX_PACKET_SIZE);
  EXPECT_EQ(results[1].totalLength, 8u);
  EXPECT_EQ(results[3].status, PvaPacketReader::Status::EndOfInput);
  EXPECT_EQ(packets, (std::vector<Bytes>{a, b, c}));
}

// Packets of many sizes over several of the file's blocks: most lie whole in a
// block and are handed on where they lie, those across a block's end are
// gathered in the buffer; either way each arrives whole and in order.
TEST_F(PvaPacketReaderTest, PacketsAcrossTheFilesBlocksArriveWhole) {
  std::vector<Bytes> expected;
  std::size_t total = 0;
  // Going on until the total reaches three blocks puts at least two block ends inside the file.
  for (std::size_t i = 0; total < 3 * File::kBlockSize; ++i) {
    // The modulus lets the sizes run from 0, as for i = 0, up to and including the largest
    // payload, and the step of 977 scatters the packet ends over the blocks.
    const std::size_t payload = (i * 977) % (PVA_MAX_PAYLOAD_SIZE + 1);
    expected.push_back(
        test::PvaPacket(static_cast<std::uint8_t>(1 + i % 2), 0, test::Pattern(payload, static_cast<std::uint8_t>(i))));
    total += expected.back().size();
  }
  Bytes file;
  for (const Bytes& packet : expected)
    file.insert(file.end(), packet.begin(), packet.end());
  const std::string path = m_dir.File("blocks.pva");
  test::WriteFile(path, file);
  File input;
  ASSERT_TRUE(input.OpenRead(path));
  PvaPacketReader reader(input);
  std::uint8_t buffer[PVA_MAX_PACKET_SIZE];
  std::size_t gathered = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto result = reader.Next(buffer);
    ASSERT_EQ(result.status, PvaPacketReader::Status::Packet) << "packet " << i;
    // This comparison has to come before the fill below, which destroys the packet's bytes.
    ASSERT_EQ(Bytes(result.packet, result.packet + result.totalLength), expected[i]) << "packet " << i;
    // A returned pointer equal to buffer means the packet was gathered there; any other points to
    // where it lies in the file's block.
    gathered += result.packet == buffer ? 1 : 0;
    // A converter may rewrite a packet in place; what follows stays as it was.
    std::fill_n(result.packet, result.totalLength, 0xEE);
  }
  EXPECT_EQ(reader.Next(buffer).status, PvaPacketReader::Status::EndOfInput);
  EXPECT_GE(gathered, 2u) << "the packets across the blocks' ends";
  EXPECT_LT(gathered, expected.size() / 10) << "the others are not copied";
}

TEST_F(PvaPacketReaderTest, RejectsBadSyncAndOversizedPayload) {
  Bytes lowercaseV = test::PvaPacket(1, 0, test::Pattern(4));
  // 0x76 is a lower-case v, where the sync needs 0x56 after 0x41.
  lowercaseV[1] = 0x76;
  EXPECT_EQ(ReadAll(lowercaseV).back().status, PvaPacketReader::Status::BadSync);

  Bytes oversized = test::PvaPacket(1, 0, test::Pattern(PVA_MAX_PAYLOAD_SIZE + 1));
  EXPECT_EQ(ReadAll(oversized).back().status, PvaPacketReader::Status::Oversized);
}

TEST_F(PvaPacketReaderTest, HeaderFragmentEndsInputQuietly) {
  const Bytes whole = test::PvaPacket(1, 0, test::Pattern(10));
  // Five bytes are less than the 8-byte header, so no packet comes of them and the status is the
  // same as after a whole last packet.
  auto results = ReadAll(test::Concat({whole, test::Slice(whole, 0, 5)}));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].status, PvaPacketReader::Status::EndOfInput);
}

TEST_F(PvaPacketReaderTest, TruncatedPayloadIsHandedOnWithTheBytesThatArrived) {
  const Bytes whole = test::PvaPacket(2, 0, test::Pattern(100));
  std::vector<Bytes> packets;
  auto results = ReadAll(test::Slice(whole, 0, 8 + 37), &packets);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].totalLength, 8u + 37u);
  EXPECT_EQ(results[0].bytesRead, 8u + 37u);
  // The length field in the file says 100, but the packet handed on must say 37. Code that trusts
  // the header would otherwise read 63 bytes past the data that arrived.
  EXPECT_EQ(PvaPacketHeader::Parse(packets[0].data()).payloadLength, 37);
  EXPECT_EQ(results[1].status, PvaPacketReader::Status::EndOfInput);
}

TEST(PvaPacketHeaderTest, PreBytesCountOnlyWithTimeStamp) {
  // Flag 0x10 marks a time stamp and the two low bits count the pre-bytes. 0x13 has both and gives
  // 3; 0xE3 has the low bits set but not 0x10, and gives 0. The length is stored high byte first,
  // so 0x12, 0x34 reads as 0x1234.
  const std::uint8_t withPts[8] = {0x41, 0x56, 1, 0, 0, 0x13, 0x12, 0x34};
  const std::uint8_t without[8] = {0x41, 0x56, 1, 0, 0, 0xE3, 0x00, 0x01};
  EXPECT_EQ(PvaPacketHeader::Parse(withPts).PreBytes(), 3u);
  EXPECT_EQ(PvaPacketHeader::Parse(withPts).payloadLength, 0x1234);
  EXPECT_EQ(PvaPacketHeader::Parse(without).PreBytes(), 0u);
}

} // namespace
} // namespace korvane
