// The packet header check, the search that takes up step with the packets
// after damage, and the per-stream packet counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "pva/header_check.h"
#include "pva/packet_counters.h"
#include "pva/packet_reader.h"
#include "support/pva_builder.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::Bytes;
using test::Concat;
using test::Pattern;

Bytes Packet(std::uint8_t streamId, std::uint8_t counter, const Bytes& payload, std::uint8_t flags = 0) {
  Bytes packet(8 + payload.size());
  const std::uint8_t header[8] = {0x41,
                                  0x56,
                                  streamId,
                                  counter,
                                  0x55,
                                  flags,
                                  static_cast<std::uint8_t>(payload.size() >> 8),
                                  static_cast<std::uint8_t>(payload.size())};
  std::copy(header, header + 8, packet.begin());
  std::copy(payload.begin(), payload.end(), packet.begin() + 8);
  return packet;
}

Bytes Header(std::uint8_t streamId, std::uint8_t flags, std::uint16_t length) {
  return {
      0x41, 0x56, streamId, 0, 0x55, flags, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

struct HeaderCase {
  const char* name;
  Bytes header;
  HeaderFault fault;
};

TEST(PacketHeaderCheck, TellsEachFault) {
  const std::vector<HeaderCase> cases = {
      {"video", Header(1, 0x00, 100), HeaderFault::None},
      {"audio with time stamp and pre-bytes", Header(2, 0x13, 6136), HeaderFault::None},
      {"no sync", Bytes{0x41, 0x57, 1, 0, 0x55, 0, 0, 10}, HeaderFault::NoSync},
      {"stream 0", Header(0, 0x00, 10), HeaderFault::StreamId},
      {"stream 3", Header(3, 0x00, 10), HeaderFault::StreamId},
      {"flag bit 2", Header(1, 0x04, 10), HeaderFault::ReservedFlags},
      {"flag bit 7", Header(2, 0x80, 10), HeaderFault::ReservedFlags},
      {"length 6137", Header(1, 0x00, 6137), HeaderFault::Length},
      {"length 65535", Header(2, 0x00, 65535), HeaderFault::Length},
  };
  for (const HeaderCase& c : cases)
    EXPECT_EQ(CheckPacketHeader(c.header.data()), c.fault) << c.name;
}

struct ResyncCase {
  const char* name;
  Bytes bytes; // from the place that failed
  bool inputEnds;
  ResyncPoint expected;
};

TEST(ResyncSearch, FindsAHeaderFollowedByAnotherOrByTheEnd) {
  const Bytes a = Packet(1, 7, Pattern(40));
  const Bytes b = Packet(2, 3, Pattern(12, 9));
  const Bytes junk = {0x00, 0x41, 0x41, 0x56, 0x13, 0xFF};         // a false sync inside
  const Bytes lonely = Concat({Header(1, 0x00, 30), Pattern(10)}); // a header whose packet is not followed
  const Bytes badFollower = Concat({Packet(1, 1, Pattern(4)), Bytes{0x41, 0x56, 9, 0, 0, 0, 0, 0}});
  const std::vector<ResyncCase> cases = {
      {"junk, then two packets", Concat({junk, a, b}), false, {true, junk.size()}},
      {"junk, then the last packet", Concat({junk, a}), true, {true, junk.size()}},
      {"junk, then a packet whose follower is not read yet", Concat({junk, a}), false, {false, junk.size()}},
      {"a header not followed by one is passed over",
       Concat({junk, lonely, a, b}),
       false,
       {true, junk.size() + lonely.size()}},
      {"a follower with a bad stream id",
       Concat({junk, badFollower, a, b}),
       false,
       {true, junk.size() + badFollower.size()}},
      {"nothing but junk: all of it goes at the end", junk, true, {false, junk.size()}},
      {"nothing but junk: the last 7 bytes are kept",
       Concat({Pattern(30, 0x80), junk}),
       false,
       {false, 30 + junk.size() - 7}},
      {"the failing place itself is never taken", a, true, {false, a.size()}},
  };
  for (const ResyncCase& c : cases) {
    const ResyncPoint found = FindResyncPoint(c.bytes, c.inputEnds);
    EXPECT_EQ(found.found, c.expected.found) << c.name;
    EXPECT_EQ(found.offset, c.expected.offset) << c.name;
  }
}

TEST(ResyncSearch, AnswersWithinTheBytesWhateverTheyHold) {
  for (std::size_t size = 0; size < 20; ++size) {
    const Bytes bytes(size, 0x41);
    for (const bool ends : {false, true})
      EXPECT_LE(FindResyncPoint(bytes, ends).offset, size);
  }
}

struct CounterCase {
  const char* name;
  std::vector<Bytes> packets;
  std::vector<CounterStep::Kind> kinds;
  unsigned lost; // summed over the jumps
};

TEST(PacketCounters, TellsLossesAndRepeatsPerStream) {
  using K = CounterStep::Kind;
  const Bytes v0 = Packet(1, 0, Pattern(10));
  const Bytes v1 = Packet(1, 1, Pattern(10, 1));
  const Bytes v1other = Packet(1, 1, Pattern(10, 2));
  const Bytes v4 = Packet(1, 4, Pattern(10));
  const Bytes a7 = Packet(2, 7, Pattern(5));
  const Bytes a8 = Packet(2, 8, Pattern(5));
  const Bytes a255 = Packet(2, 255, Pattern(5));
  const Bytes a0 = Packet(2, 0, Pattern(5));
  // Full-size packets that differ in one byte only: in the middle of the
  // packet, in its last byte (past the last whole word), in the top bit of a
  // word; a repeat must be the same bytes, all of them.
  const Bytes long1 = Packet(1, 1, Pattern(6001, 3));
  const auto changed = [&long1](std::size_t at, std::uint8_t bit) {
    Bytes other = long1;
    other[at] ^= bit;
    return other;
  };
  const std::vector<CounterCase> cases = {
      {"in step, streams interleaved", {v0, a7, v1, a8}, {K::First, K::First, K::InStep, K::InStep}, 0},
      {"two video packets lost", {v1, a7, v4}, {K::First, K::First, K::Jump}, 2},
      {"the counter wraps", {a255, a0}, {K::First, K::InStep}, 0},
      {"a repeat", {v0, v1, v1, a7}, {K::First, K::InStep, K::Repeat, K::First}, 0},
      {"the same counter, other bytes: all the way round", {v0, v1, v1other}, {K::First, K::InStep, K::Jump}, 255},
      {"one byte other in the middle", {v0, long1, changed(3001, 1)}, {K::First, K::InStep, K::Jump}, 255},
      {"the last byte other", {v0, long1, changed(6008, 1)}, {K::First, K::InStep, K::Jump}, 255},
      {"the top bit of a word other", {v0, long1, changed(8 * 300 + 7, 0x80)}, {K::First, K::InStep, K::Jump}, 255},
      {"a long repeat", {v0, long1, long1}, {K::First, K::InStep, K::Repeat}, 0},
      {"after a repeat the stream goes on",
       {v0, v1, v1, Packet(1, 2, Pattern(3))},
       {K::First, K::InStep, K::Repeat, K::InStep},
       0},
  };
  for (const CounterCase& c : cases) {
    PacketCounters counters;
    unsigned lost = 0;
    for (std::size_t i = 0; i < c.packets.size(); ++i) {
      const CounterStep step = counters.Take(c.packets[i].data(), c.packets[i].size());
      EXPECT_EQ(step.kind, c.kinds[i]) << c.name << ", packet " << i;
      lost += step.lost;
    }
    EXPECT_EQ(lost, c.lost) << c.name;
  }
}

// The counters compare a packet with the one before where that one lies; once
// told that its bytes are about to be overwritten they compare with a copy.
TEST(PacketCounters, ComparesWithACopyOnceThePacketBeforeIsOverwritten) {
  using K = CounterStep::Kind;
  const Bytes v1 = Packet(1, 1, Pattern(3000, 1));
  const Bytes v1other = Packet(1, 1, Pattern(3000, 2));
  for (const bool repeat : {true, false}) {
    PacketCounters counters;
    Bytes block = v1; // as the reader's block holds it
    EXPECT_EQ(counters.Take(block.data(), block.size()).kind, K::First);
    counters.BeforeOverwrite();
    block = v1other; // refilled with other bytes of the same length
    const Bytes& next = repeat ? v1 : v1other;
    EXPECT_EQ(counters.Take(next.data(), next.size()).kind, repeat ? K::Repeat : K::Jump) << repeat;
  }
}

// The same through the reader, with the packet before where the file's block,
// the buffer or the search window put it: a repeat is told, and a packet with
// the same counter and other bytes is not, wherever the two lie.
struct PlacedRepeatCase {
  const char* name;
  std::size_t firstAt;     // where the stream's first packet begins in the file
  std::size_t secondAt;    // where the packet with its counter begins
  std::size_t junkBefore1; // damaged bytes right in front of the first
  std::size_t junkBefore2; // and of the second
};

class PlacedRepeatTest : public ::testing::Test {
protected:
  // Audio packets, in step, up to offset: what lies between the video packets.
  static void FillWithAudio(Bytes& file, std::size_t offset, std::uint8_t& counter) {
    while (file.size() < offset) {
      std::size_t take = std::min(offset - file.size(), PVA_MAX_PACKET_SIZE);
      if (offset - file.size() - take < PVA_HEADER_SIZE && offset - file.size() != take)
        take -= PVA_HEADER_SIZE;
      const Bytes packet =
          Packet(2, counter++, Pattern(take - PVA_HEADER_SIZE, static_cast<std::uint8_t>(file.size())));
      file.insert(file.end(), packet.begin(), packet.end());
    }
  }

  // The video packets' steps, read under Resync with the counters told of
  // every overwrite.
  std::vector<CounterStep> VideoSteps(const Bytes& fileBytes) {
    const std::string path = m_dir.File("in.pva");
    test::WriteFile(path, fileBytes);
    File input;
    EXPECT_TRUE(input.OpenRead(path));
    PacketCounters counters;
    PacketReader reader(input, ReadPolicy::Resync, &counters);
    std::uint8_t buffer[PVA_MAX_PACKET_SIZE];
    std::vector<CounterStep> steps;
    while (const std::optional<ReadPacket> packet = reader.Next(buffer)) {
      const CounterStep step = counters.Take(packet->bytes, packet->length);
      if (packet->bytes[2] == PVA_STREAM_VIDEO)
        steps.push_back(step);
      else
        EXPECT_NE(step.kind, CounterStep::Kind::Jump) << "audio at " << packet->offset;
    }
    return steps;
  }

  test::TempDir m_dir;
};

TEST_F(PlacedRepeatTest, TellsARepeatWhereverThePacketBeforeLies) {
  using K = CounterStep::Kind;
  constexpr std::size_t kBlock = File::kBlockSize;
  const Bytes v1 = Packet(1, 1, Pattern(5000, 1));
  const Bytes v1other = Packet(1, 1, Pattern(5000, 2));
  const std::size_t size = v1.size();
  const std::vector<PlacedRepeatCase> cases = {
      {"both in one block", 1000, 1000 + size + 700, 0, 0},
      {"right behind each other", 1000, 1000 + size, 0, 0},
      {"the first across the block's end", kBlock - 3000, kBlock + 20000, 0, 0},
      {"the first wholly in the block before", kBlock - size - 5000, kBlock + 10000, 0, 0},
      {"the first ends where the block ends, the second begins the next", kBlock - size, kBlock, 0, 0},
      {"the first ends where the block ends, audio between", kBlock - size, kBlock + 3000, 0, 0},
      {"two blocks between", 100, 2 * kBlock + 100, 0, 0},
      {"damage in front of the first (read through the window)", 2000, 30000, 500, 0},
      {"damage in front of the second", 2000, 30000, 0, 500},
      {"damage in front of both, the second across the block's end", 2000, kBlock - 2000, 300, 700},
  };
  for (const PlacedRepeatCase& c : cases) {
    for (const bool repeat : {true, false}) {
      Bytes file;
      std::uint8_t audioCounter = 0;
      FillWithAudio(file, c.firstAt - c.junkBefore1, audioCounter);
      file.insert(file.end(), c.junkBefore1, 0xFF);
      file.insert(file.end(), v1.begin(), v1.end());
      FillWithAudio(file, c.secondAt - c.junkBefore2, audioCounter);
      file.insert(file.end(), c.junkBefore2, 0xFF);
      const Bytes& second = repeat ? v1 : v1other;
      file.insert(file.end(), second.begin(), second.end());
      // A whole block more, so that each refill overwrites all of the block.
      FillWithAudio(file, file.size() + kBlock, audioCounter);
      ASSERT_EQ(file.size(), c.secondAt + size + kBlock) << c.name;

      const std::vector<CounterStep> steps = VideoSteps(file);
      ASSERT_EQ(steps.size(), 2u) << c.name;
      EXPECT_EQ(steps[0].kind, K::First) << c.name;
      EXPECT_EQ(steps[1].kind, repeat ? K::Repeat : K::Jump) << c.name << (repeat ? ", a repeat" : ", other bytes");
    }
  }
}

} // namespace
} // namespace korvane
