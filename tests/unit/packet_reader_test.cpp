#include <gtest/gtest.h>

#include <algorithm>

#include "platform/file.h"
#include "pva/packet_reader.h"
#include "pva/pva_packet.h"
#include "support/pva_builder.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::Bytes;

class PacketReaderTest : public ::testing::Test {
protected:
  // Writes bytes to a file and reads every packet until reading ends; tells
  // how it ended.
  InputEnd ReadAll(const Bytes& fileBytes, std::vector<Bytes>* packets = nullptr,
                   std::vector<std::uint64_t>* offsets = nullptr) {
    const std::string path = m_dir.File("in.pva");
    test::WriteFile(path, fileBytes);
    File input;
    EXPECT_TRUE(input.OpenRead(path));
    PacketReader reader(input);
    std::uint8_t buffer[PVA_MAX_PACKET_SIZE];
    while (const std::optional<ReadPacket> packet = reader.Next(buffer)) {
      if (packets)
        packets->emplace_back(packet->bytes, packet->bytes + packet->length);
      if (offsets)
        offsets->push_back(packet->offset);
    }
    EXPECT_TRUE(reader.Ended());
    EXPECT_FALSE(reader.Next(buffer)) << "nothing after the end";
    return reader.End();
  }

  test::TempDir m_dir;
};

TEST_F(PacketReaderTest, CutsBackToBackPacketsIncludingEmptyAndLargest) {
  const Bytes a = test::PvaPacket(1, 0x10, test::Pattern(PVA_MAX_PAYLOAD_SIZE));
  const Bytes b = test::PvaPacket(2, 0x00, {});
  const Bytes c = test::PvaPacket(7, 0xEF, test::Pattern(3));
  std::vector<Bytes> packets;
  std::vector<std::uint64_t> offsets;
  const InputEnd end = ReadAll(test::Concat({a, b, c}), &packets, &offsets);
  EXPECT_EQ(packets, (std::vector<Bytes>{a, b, c}));
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, PVA_MAX_PACKET_SIZE, PVA_MAX_PACKET_SIZE + 8}));
  EXPECT_EQ(end.reason, InputEnd::Reason::EndOfInput);
  EXPECT_EQ(end.offset, PVA_MAX_PACKET_SIZE + 8 + 11);
  EXPECT_EQ(end.cutShortBytes, 0u);
}

// Packets of many sizes over several of the file's blocks: most lie whole in a
// block and are handed on where they lie, those across a block's end are
// gathered in the buffer; either way each arrives whole and in order.
TEST_F(PacketReaderTest, PacketsAcrossTheFilesBlocksArriveWhole) {
  std::vector<Bytes> expected;
  std::size_t total = 0;
  for (std::size_t i = 0; total < 3 * File::kBlockSize; ++i) {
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
  PacketReader reader(input);
  std::uint8_t buffer[PVA_MAX_PACKET_SIZE];
  std::size_t gathered = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::optional<ReadPacket> packet = reader.Next(buffer);
    ASSERT_TRUE(packet) << "packet " << i;
    ASSERT_EQ(Bytes(packet->bytes, packet->bytes + packet->length), expected[i]) << "packet " << i;
    gathered += packet->bytes == buffer ? 1 : 0;
    // A converter may rewrite a packet in place; what follows stays as it was.
    std::fill_n(packet->bytes, packet->length, 0xEE);
  }
  EXPECT_FALSE(reader.Next(buffer));
  EXPECT_EQ(reader.End().reason, InputEnd::Reason::EndOfInput);
  EXPECT_EQ(reader.End().offset, total);
  EXPECT_GE(gathered, 2u) << "the packets across the blocks' ends";
  EXPECT_LT(gathered, expected.size() / 10) << "the others are not copied";
}

// A malformed header ends reading where it begins.
TEST_F(PacketReaderTest, StopsAtBadSyncAndOversizedPayload) {
  const Bytes first = test::PvaPacket(1, 0, test::Pattern(4));
  Bytes lowercaseV = test::PvaPacket(1, 0, test::Pattern(4));
  lowercaseV[1] = 0x76;
  std::vector<Bytes> packets;
  InputEnd end = ReadAll(test::Concat({first, lowercaseV, first}), &packets);
  EXPECT_EQ(end.reason, InputEnd::Reason::BadSync);
  EXPECT_EQ(end.offset, 12u);
  EXPECT_EQ(packets.size(), 1u);

  const Bytes oversized = test::PvaPacket(1, 0, test::Pattern(PVA_MAX_PAYLOAD_SIZE + 1));
  end = ReadAll(test::Concat({first, oversized}));
  EXPECT_EQ(end.reason, InputEnd::Reason::Oversized);
  EXPECT_EQ(end.offset, 12u);
}

// A cut header is left out but counted in the end offset, as the tail.
TEST_F(PacketReaderTest, HeaderFragmentEndsInputAsItsTail) {
  const Bytes whole = test::PvaPacket(1, 0, test::Pattern(10));
  std::vector<Bytes> packets;
  const InputEnd end = ReadAll(test::Concat({whole, test::Slice(whole, 0, 5)}), &packets);
  EXPECT_EQ(packets.size(), 1u);
  EXPECT_EQ(end.reason, InputEnd::Reason::EndOfInput);
  EXPECT_EQ(end.offset, 23u);
  EXPECT_EQ(end.cutShortBytes, 5u);
  EXPECT_FALSE(end.tailHandedOn);
}

TEST_F(PacketReaderTest, TruncatedPayloadIsHandedOnWithTheBytesThatArrived) {
  const Bytes whole = test::PvaPacket(2, 0, test::Pattern(100));
  std::vector<Bytes> packets;
  const InputEnd end = ReadAll(test::Slice(whole, 0, 8 + 37), &packets);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].size(), 8u + 37u);
  EXPECT_EQ(PvaPacketHeader::Parse(packets[0].data()).payloadLength, 37);
  EXPECT_EQ(end.reason, InputEnd::Reason::EndOfInput);
  EXPECT_EQ(end.offset, 45u);
  EXPECT_EQ(end.cutShortBytes, 45u);
  EXPECT_TRUE(end.tailHandedOn);
}

// Asked to stop, reading ends where it is; after the end a stop changes nothing.
TEST_F(PacketReaderTest, StopEndsReadingWhereItIs) {
  const Bytes packet = test::PvaPacket(1, 0, test::Pattern(10));
  test::WriteFile(m_dir.File("in.pva"), test::Concat({packet, packet}));
  File input;
  ASSERT_TRUE(input.OpenRead(m_dir.File("in.pva")));
  PacketReader reader(input);
  std::uint8_t buffer[PVA_MAX_PACKET_SIZE];
  ASSERT_TRUE(reader.Next(buffer));
  reader.Stop();
  EXPECT_FALSE(reader.Next(buffer));
  EXPECT_EQ(reader.End().reason, InputEnd::Reason::Stopped);
  EXPECT_EQ(reader.End().offset, 18u);

  EXPECT_EQ(ReadAll({}).reason, InputEnd::Reason::EndOfInput);
}

TEST(PvaPacketHeaderTest, PreBytesCountOnlyWithTimeStamp) {
  const std::uint8_t withPts[8] = {0x41, 0x56, 1, 0, 0, 0x13, 0x12, 0x34};
  const std::uint8_t without[8] = {0x41, 0x56, 1, 0, 0, 0xE3, 0x00, 0x01};
  EXPECT_EQ(PvaPacketHeader::Parse(withPts).PreBytes(), 3u);
  EXPECT_EQ(PvaPacketHeader::Parse(withPts).payloadLength, 0x1234);
  EXPECT_EQ(PvaPacketHeader::Parse(without).PreBytes(), 0u);
}

} // namespace
} // namespace korvane
