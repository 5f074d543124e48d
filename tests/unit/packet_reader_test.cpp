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
                   std::vector<std::uint64_t>* offsets = nullptr, ReadPolicy policy = ReadPolicy::Stop,
                   std::vector<ReadPacket>* reads = nullptr) {
    const std::string path = m_dir.File("in.pva");
    test::WriteFile(path, fileBytes);
    File input;
    EXPECT_TRUE(input.OpenRead(path));
    PacketReader reader(input, policy);
    std::uint8_t buffer[PVA_MAX_PACKET_SIZE];
    while (const std::optional<ReadPacket> packet = reader.Next(buffer)) {
      if (reads)
        reads->push_back(*packet);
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

// Under Resync a header that cannot be trusted does not end reading: the bytes
// up to the next valid header that a valid header follows (or the end) are
// stepped over and told with the packet after them, or with the end.
struct ResyncCase {
  const char* name;
  Bytes damage;       // between the two packets
  bool atEnd = false; // after both packets instead
};

TEST_F(PacketReaderTest, ResyncStepsOverDamageAndTellsWhereAndHowMuch) {
  const Bytes first = test::PvaPacket(1, 0, test::Pattern(100, 1));
  const Bytes second = test::PvaPacket(2, 0, test::Pattern(50, 2));
  Bytes streamThree = test::PvaPacket(1, 0, test::Pattern(20, 3));
  streamThree[2] = 3;
  Bytes reservedFlag = test::PvaPacket(2, 0, test::Pattern(20, 4));
  reservedFlag[5] = 0x80;
  // Junk holding a valid packet that junk follows: not taken up.
  const Bytes lonelyHeader =
      test::Concat({Bytes(10, 0x00), test::PvaPacket(1, 0, test::Pattern(30, 5)), Bytes(7, 0x00)});
  const std::vector<ResyncCase> cases = {
      {"junk", Bytes(500, 0x00)},
      {"junk holding a lonely valid header", lonelyHeader},
      {"stream id 3", streamThree},
      {"reserved flag", reservedFlag},
      {"oversized length", test::Slice(test::PvaPacket(1, 0, test::Pattern(PVA_MAX_PAYLOAD_SIZE + 1)), 0, 40)},
      {"junk across the file's block", Bytes(File::kBlockSize, 0x41)},
      {"junk at the end", Bytes(300, 0x56), true},
      {"header fragment at the end", test::Slice(first, 0, 5), true},
  };
  for (const ResyncCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = c.atEnd ? test::Concat({first, second, c.damage}) : test::Concat({first, c.damage, second});
    std::vector<Bytes> packets;
    std::vector<ReadPacket> reads;
    const InputEnd end = ReadAll(file, &packets, nullptr, ReadPolicy::Resync, &reads);
    EXPECT_EQ(packets, (std::vector<Bytes>{first, second}));
    EXPECT_EQ(end.reason, InputEnd::Reason::EndOfInput);
    EXPECT_EQ(end.offset, file.size());
    EXPECT_EQ(end.cutShortBytes, 0u);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].skipped, 0u);
    const std::uint64_t damageAt = c.atEnd ? first.size() + second.size() : first.size();
    EXPECT_EQ(c.atEnd ? end.skipped : reads[1].skipped, c.damage.size());
    EXPECT_EQ(c.atEnd ? end.skippedAt : reads[1].skippedAt, damageAt);
    EXPECT_EQ(reads[1].offset, c.atEnd ? first.size() : first.size() + c.damage.size());
  }
}

// Under Resync too, a payload cut by the end is handed on with what arrived;
// whole packets after damage come as under Stop, across the file's blocks.
TEST_F(PacketReaderTest, ResyncHandsOnACutPayloadAndEveryPacketAfterDamage) {
  const Bytes whole = test::PvaPacket(2, 0, test::Pattern(100));
  std::vector<Bytes> packets;
  InputEnd end = ReadAll(test::Concat({whole, test::Slice(whole, 0, 8 + 37)}), &packets, nullptr, ReadPolicy::Resync);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(PvaPacketHeader::Parse(packets[1].data()).payloadLength, 37);
  EXPECT_EQ(end.cutShortBytes, 45u);
  EXPECT_TRUE(end.tailHandedOn);

  std::vector<Bytes> expected;
  Bytes file(123, 0x00);
  for (std::size_t i = 0; file.size() < 3 * File::kBlockSize; ++i) {
    expected.push_back(
        test::PvaPacket(static_cast<std::uint8_t>(1 + i % 2), 0,
                        test::Pattern((i * 977) % (PVA_MAX_PAYLOAD_SIZE + 1), static_cast<std::uint8_t>(i))));
    file.insert(file.end(), expected.back().begin(), expected.back().end());
  }
  packets.clear();
  end = ReadAll(file, &packets, nullptr, ReadPolicy::Resync);
  EXPECT_EQ(packets, expected);
  EXPECT_EQ(end.offset, file.size());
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
