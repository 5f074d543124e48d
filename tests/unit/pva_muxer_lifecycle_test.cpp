/*
 * Checks how a PvaMuxer takes and returns its memory, and what it answers for single packets. The
 * counting allocator is declared before the converter and outlives it, so blocks can be counted
 * both during the converter's life and after its destructor. The table-driven part feeds the
 * packets of a case in order to one converter, because an answer depends on whether a time-stamped
 * video packet came before. ExtractVideo and ProcessPacket both return a byte count and take the
 * caller's pointer by reference.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "muxer/pva_muxer.h"
#include "support/counting_allocator.h"
#include "support/pva_builder.h"

namespace korvane {
namespace {

using test::Bytes;

// The parameter picks the request that fails, 0 to 3, one for each of the four blocks.
class FailedAllocationTest : public ::testing::TestWithParam<int> {};

// Whichever of the four requests fails, every block that was obtained goes
// back exactly once, and the converter says it is not ready and yields
// nothing from then on.
TEST_P(FailedAllocationTest, LeavesAnInertConverter) {
  test::CountingAllocator allocator(GetParam());
  {
    PvaMuxer muxer(allocator);
    EXPECT_EQ(allocator.requests(), 4) << "every block is asked for, even after a failure";
    EXPECT_FALSE(muxer.IsReady());
    // The blocks are back while the converter is still alive. Together with the count of 3 after
    // the scope, this shows that the destructor does not release them a second time.
    EXPECT_EQ(allocator.liveBlocks(), 0u);

    // From a ready converter ExtractVideo would answer 64 for this packet, which has both a time
    // stamp and data, so its zero below comes from the failed allocation alone.
    Bytes packet = test::VideoPacketWithPts(9000, 0, test::Pattern(64));
    std::uint8_t marker = 0;
    std::uint8_t* out = &marker;
    std::uint8_t* const before = out;
    EXPECT_EQ(muxer.ExtractVideo(packet.data(), static_cast<std::int32_t>(packet.size()), out), 0);
    EXPECT_EQ(muxer.ProcessPacket(packet.data(), static_cast<std::int32_t>(packet.size()), out), 0);
    // A null packet of length 0 asks for the end code, which is 4 bytes from a ready converter and
    // nothing here.
    EXPECT_EQ(muxer.ProcessPacket(nullptr, 0, out), 0);
    EXPECT_EQ(out, before);
  }
  // Four requests less the failed one leave three blocks to give back.
  EXPECT_EQ(allocator.releases(), 3);
  EXPECT_EQ(allocator.strayReleases(), 0);
}

INSTANTIATE_TEST_SUITE_P(EachRequest, FailedAllocationTest, ::testing::Values(0, 1, 2, 3));

TEST(PvaMuxerLifecycleTest, GivesEveryBlockBackOnce) {
  test::CountingAllocator allocator;
  {
    PvaMuxer muxer(allocator);
    EXPECT_TRUE(muxer.IsReady());
    EXPECT_EQ(allocator.liveBlocks(), 4u);
  }
  EXPECT_EQ(allocator.releases(), 4);
  EXPECT_EQ(allocator.liveBlocks(), 0u);
}

TEST(PvaMuxerLifecycleTest, EndCodeSurvivesResetAtItsAddress) {
  PvaMuxer muxer;
  std::uint8_t* first = nullptr;
  ASSERT_EQ(muxer.ProcessPacket(nullptr, 0, first), 4);
  std::uint8_t* second = nullptr;
  ASSERT_EQ(muxer.ProcessPacket(nullptr, 0, second), 4);
  // The bytes are compared only after the second call, so a reset that cleared or moved the end
  // code would be caught.
  EXPECT_EQ(first, second);
  const std::uint8_t endCode[] = {0x00, 0x00, 0x01, 0xB9};
  EXPECT_EQ(std::memcmp(second, endCode, 4), 0);
}

// ExtractVideo hands back, inside the packet, the payload less the 4-byte
// time-stamp field, from the first time-stamped video packet on.
struct ExtractCase {
  const char* name;
  std::vector<Bytes> packets;        // fed in order
  std::vector<std::int32_t> counts;  // answer per packet
  std::vector<std::int32_t> offsets; // where out points inside the packet, -1 = untouched
};

class ExtractVideoTest : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractVideoTest, AnswersEachPacket) {
  const ExtractCase& c = GetParam();
  PvaMuxer muxer;
  for (std::size_t i = 0; i < c.packets.size(); ++i) {
    // ExtractVideo takes a writable pointer, so it is given a copy, and the offsets are measured
    // from the start of that copy.
    Bytes packet = c.packets[i];
    std::uint8_t sentinel = 0;
    // Aiming out at a local beforehand tells an untouched pointer from one set into the packet.
    std::uint8_t* out = &sentinel;
    const std::int32_t count = muxer.ExtractVideo(packet.data(), static_cast<std::int32_t>(packet.size()), out);
    EXPECT_EQ(count, c.counts[i]) << "packet " << i;
    if (c.offsets[i] < 0)
      EXPECT_EQ(out, &sentinel) << "packet " << i;
    else
      EXPECT_EQ(out, packet.data() + c.offsets[i]) << "packet " << i;
  }
}

const Bytes kData = test::Pattern(100);

// The offsets follow from the layout: the 8-byte header puts plain data at 8, and the 4-byte time
// stamp moves it to 12. The count leaves out both, so kData gives 100 either way. A count of 0
// does not settle where out points: a time stamp without data still moves it to 12, while a
// header-only packet leaves it alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractVideoTest,
    ::testing::Values(ExtractCase{"VideoBeforeFirstTimeStampIsDropped",
                                  {test::VideoPacket(kData), test::VideoPacketWithPts(1, 2, kData),
                                   test::VideoPacket(kData)},
                                  {0, 100, 100},
                                  {-1, 12, 8}},
                      ExtractCase{"PreBytesPassLikeAnyPayload",
                                  {test::VideoPacketWithPts(1, 3, kData), test::VideoPacketWithPts(2, 1, kData)},
                                  {100, 100},
                                  {12, 12}},
                      ExtractCase{"AudioAndOtherStreamsYieldNothing",
                                  {test::VideoPacketWithPts(1, 0, kData), test::PvaPacket(2, 0x10, kData),
                                   test::PvaPacket(3, 0, kData), test::PvaPacket(0, 0, kData)},
                                  {100, 0, 0, 0},
                                  {12, -1, -1, -1}},
                      ExtractCase{"HeaderOnlyPacketLeavesOutAlone",
                                  {test::VideoPacketWithPts(1, 0, kData), test::VideoPacket({})},
                                  {100, 0},
                                  {12, -1}},
                      ExtractCase{"TimeStampWithoutDataStartsTheStream",
                                  {test::VideoPacketWithPts(1, 0, {}), test::VideoPacket(kData)},
                                  {0, 100},
                                  {12, 8}},
                      // A time-stamp field cut short is no time stamp: nothing changes.
                      ExtractCase{"ShortTimeStampFieldChangesNothing",
                                  {test::PvaPacket(1, 0x10, test::Pattern(3)), test::VideoPacket(kData)},
                                  {0, 0},
                                  {-1, -1}},
                      ExtractCase{"PreBytesBitsWithoutTimeStampAreIgnored",
                                  {test::VideoPacketWithPts(1, 0, kData), test::PvaPacket(1, 0x03, kData)},
                                  {100, 100},
                                  {12, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtractVideoGuardsTest, NullPacketAndShortLengthYieldNothing) {
  PvaMuxer muxer;
  Bytes packet = test::VideoPacketWithPts(1, 0, kData);
  std::uint8_t* out = nullptr;
  EXPECT_EQ(muxer.ExtractVideo(nullptr, 100, out), 0);
  // Length 8 covers just the header, so nothing comes back even though the header announces a
  // longer payload.
  EXPECT_EQ(muxer.ExtractVideo(packet.data(), 8, out), 0);
  EXPECT_EQ(out, nullptr);
}

} // namespace
} // namespace korvane
