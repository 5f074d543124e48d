/*
 * Feeds a multiplexer with made-up video and audio units and checks the stream it writes. Streams
 * are added first, units are pushed in order of arrival, and Finish lets the last packs out while
 * a sink gathers the bytes. A walker then takes those bytes apart sector by sector, and the tests
 * compare what it finds with what was pushed: the payload, the time stamps against the clock of
 * their pack, and the end code. A table of recordings varies the video rate and how far apart
 * audio and video arrive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "codec/program_stream_headers.h"
#include "codec/time_stamp_field.h"
#include "program_stream/pack_multiplexer.h"
#include "program_stream/program_stream_writer.h"

namespace korvane {
namespace {

using program_stream::kPackSize;
using program_stream::PackBytes;
using program_stream::StreamKind;
using Bytes = std::vector<std::uint8_t>;

struct CollectedPacks final : program_stream::PackSink {
  Bytes bytes;
  void WritePack(PackBytes pack) override { bytes.insert(bytes.end(), pack.begin(), pack.end()); }
};

// One PES packet of an audio or video stream as found in a pack.
struct FoundPes {
  std::uint8_t streamId = 0;
  std::int64_t pts = -1;
  std::int64_t dts = -1;
  Bytes payload;
};

struct FoundPack {
  std::int64_t scr = 0;
  std::vector<FoundPes> pes;
  bool endCode = false;
};

// Joins the 33 bits of the clock base from bytes 4 to 8 of the pack header, in runs of 3, 2, 8, 5,
// 2, 8 and 5 bits, leaving out the marker bits between them. The result is in 90 kHz ticks like
// the PES time stamps; the 27 MHz extension is ignored.
std::int64_t Scr(const std::uint8_t* p) {
  return (std::int64_t{(p[4] >> 3) & 7} << 30) | (std::int64_t{p[4] & 3} << 28) | (std::int64_t{p[5]} << 20) |
         (std::int64_t{p[6] >> 3} << 15) | (std::int64_t{p[6] & 3} << 13) | (std::int64_t{p[7]} << 5) | (p[8] >> 3);
}

// Walks the sectors strictly; a fault is reported and ends the walk.
std::vector<FoundPack> WalkPacks(const Bytes& stream) {
  std::vector<FoundPack> packs;
  EXPECT_EQ(stream.size() % kPackSize, 0u);
  for (std::size_t sector = 0; sector + kPackSize <= stream.size(); sector += kPackSize) {
    const std::uint8_t* p = stream.data() + sector;
    FoundPack pack;
    EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA) << "sector at " << sector;
    pack.scr = Scr(p);
    // The low three bits of byte 13 count the stuffing bytes after the pack header; the first
    // packet begins behind them.
    std::size_t at = codec::kPackHeaderSize + (p[13] & 7);
    while (at < kPackSize) {
      if (!(p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 1)) {
        ADD_FAILURE() << "no start code at " << at << " of the sector at " << sector;
        return packs;
      }
      if (p[at + 3] == 0xB9) {
        pack.endCode = at + 4 == kPackSize;
        EXPECT_TRUE(pack.endCode);
        break;
      }
      const std::size_t size = codec::PesTotalSize(p + at);
      if (at + size > kPackSize) {
        ADD_FAILURE() << "a packet runs past the sector at " << sector;
        return packs;
      }
      // Packets with other ids are stepped over by their length, but they too must end within the
      // sector.
      if (p[at + 3] == codec::kVideoStreamId || p[at + 3] == codec::kAudioStreamId) {
        FoundPes pes;
        pes.streamId = p[at + 3];
        const std::uint8_t flags = p[at + 7];
        if (flags & 0x80)
          pes.pts = codec::ReadTimeStampField(p + at + 9);
        // With a PTS alone, the decoding time equals it; with neither, both stay at -1. A DTS
        // follows the five bytes of the PTS, hence offset 14 after 9.
        pes.dts = (flags & 0xC0) == 0xC0 ? codec::ReadTimeStampField(p + at + 14) : pes.pts;
        const std::size_t header = codec::kPesHeaderSize + p[at + 8];
        pes.payload.assign(p + at + header, p + at + size);
        pack.pes.push_back(std::move(pes));
      }
      at += size;
    }
    packs.push_back(std::move(pack));
  }
  return packs;
}

struct Unit {
  StreamKind kind;
  Bytes bytes;
  std::int64_t pts;
  std::int64_t dts;
};

// A recording's units: pictures of a 12-picture GOP (I, then B B P ...) at
// 25 fps, sized for videoBitRate, and 192 kbit/s MPEG audio frames of 24 ms,
// the audio carried audioAhead ticks before the video of the same time.
std::vector<Unit> Recording(std::uint32_t videoBitRate, std::int64_t audioAhead, int seconds) {
  constexpr std::int64_t kFrame = 3600;
  constexpr std::int64_t kAudioFrame = 2160;
  // At 4,000,000 bit/s the average is 20,000 bytes: an I-picture gets 80,000, a P 30,000 and a B
  // 10,000. A whole GOP of one I, four P and seven B takes 13.5 averages for 12 pictures, an
  // eighth above the nominal rate.
  const std::size_t average = videoBitRate / 8 / 25;
  std::vector<Unit> video;
  const int pictures = seconds * 25;
  for (int n = 0; n < pictures; ++n) {
    const int inGop = n % 12;
    // Decode order I P B B P B B ...: an anchor is shown after the B-pictures behind it.
    const bool anchor = inGop == 0 || inGop % 3 == 1;
    // Decoding times rise by one frame per picture, beginning one frame before 100,000. A
    // B-picture is shown when it is decoded, an anchor three frames later, so anchors have a DTS
    // that differs from their PTS.
    const std::int64_t pts = anchor ? (n + 2) * kFrame : (n - 1) * kFrame;
    const std::size_t size = inGop == 0 ? average * 4 : anchor ? average * 3 / 2 : average / 2;
    // The fill stays between 0x11 and 0xD8, so a picture cannot hold a start code, and
    // neighbouring pictures differ, so bytes out of order show in the comparison.
    Bytes bytes(size, static_cast<std::uint8_t>(0x11 + n % 200));
    video.push_back({StreamKind::Video, bytes, 100'000 + pts, 100'000 + (n - 1) * kFrame});
  }
  std::vector<Unit> units;
  std::size_t nextVideo = 0;
  for (std::int64_t time = 100'000; time < 100'000 + seconds * 90'000; time += kAudioFrame) {
    // A picture arrives once the audio reaches its DTS plus audioAhead: with 90,000, the first
    // one, decoded at 96,400, waits for audio time 186,400. Pictures left when the audio ends
    // follow in one run.
    while (nextVideo < video.size() && video[nextVideo].dts + audioAhead <= time)
      units.push_back(video[nextVideo++]);
    units.push_back({StreamKind::Audio, Bytes(576, static_cast<std::uint8_t>(time / kAudioFrame)), time, time});
  }
  for (; nextVideo < video.size(); ++nextVideo)
    units.push_back(video[nextVideo]);
  return units;
}

struct ScheduleCase {
  const char* name;
  std::uint32_t videoBitRate;
  std::int64_t audioAhead; // ticks; negative: video ahead
};

class PackScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(PackScheduleTest, PacksCarryTheUnitsWithinTheBuffersAndBeforeTheirTime) {
  const ScheduleCase& c = GetParam();
  const std::vector<Unit> units = Recording(c.videoBitRate, c.audioAhead, 4);
  CollectedPacks sink;
  program_stream::MuxSettings settings;
  program_stream::PackMultiplexer mux(sink, settings);
  mux.AddStream(StreamKind::Video, {codec::kVideoStreamId, program_stream::kVideoBuffer});
  mux.AddStream(StreamKind::Audio, {codec::kAudioStreamId, program_stream::kAudioBuffer});
  std::map<StreamKind, Bytes> sent;
  for (const Unit& unit : units) {
    mux.Push(unit.kind, unit.bytes, unit.pts, unit.dts);
    sent[unit.kind].insert(sent[unit.kind].end(), unit.bytes.begin(), unit.bytes.end());
  }
  mux.Finish();

  const program_stream::MuxStatistics& statistics = mux.Statistics();
  EXPECT_EQ(statistics.lateUnits, 0u) << "a unit arrived after its decoding time";
  EXPECT_EQ(statistics.overfullPacks, 0u);
  EXPECT_LE(statistics.fullest[0], 232u * 1024);
  EXPECT_LE(statistics.fullest[1], 4096u);
  EXPECT_LE(statistics.largestLead, settings.largestLead);
  EXPECT_LE(statistics.mostHeldBytes, settings.lookAheadBytes + 300'000);

  const std::vector<FoundPack> packs = WalkPacks(sink.bytes);
  ASSERT_FALSE(packs.empty());
  EXPECT_EQ(packs.front().scr, 0);
  EXPECT_TRUE(packs.back().endCode);
  std::map<std::uint8_t, Bytes> received;
  std::map<std::uint8_t, std::int64_t> lastDts;
  for (std::size_t i = 0; i < packs.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(packs[i].scr - packs[i - 1].scr, mux.PackTicks()) << "pack " << i;
    }
    ASSERT_LE(packs[i].pes.size(), 1u);
    for (const FoundPes& pes : packs[i].pes) {
      auto& all = received[pes.streamId];
      all.insert(all.end(), pes.payload.begin(), pes.payload.end());
      // A packet without a PTS has no time to compare; its payload has been added above all the
      // same.
      if (pes.pts < 0)
        continue;
      EXPECT_LE(pes.dts, pes.pts);
      // Must rise strictly within each stream. The map starts an entry at 0, so the first DTS has
      // to lie after the beginning of the clock as well.
      EXPECT_GT(pes.dts, lastDts[pes.streamId]) << "pack " << i;
      lastDts[pes.streamId] = pes.dts;
      // A pack takes PackTicks to arrive, so it must start at least that long before the decoding
      // time of what it carries.
      EXPECT_GE(pes.dts - packs[i].scr, mux.PackTicks()) << "pack " << i << " comes too late";
      EXPECT_LE(pes.dts - packs[i].scr, settings.largestLead) << "pack " << i << " comes too early";
    }
  }
  EXPECT_EQ(received[codec::kVideoStreamId], sent[StreamKind::Video]);
  EXPECT_EQ(received[codec::kAudioStreamId], sent[StreamKind::Audio]);
}

// The middle number is the video rate and the last the lead of the audio in ticks: 90,000 is one
// second of audio ahead, -180,000 two seconds of video ahead.
INSTANTIATE_TEST_SUITE_P(Recordings, PackScheduleTest,
                         ::testing::Values(ScheduleCase{"Typical", 4'000'000, 0},
                                           ScheduleCase{"AudioWellAhead", 4'000'000, 90'000},
                                           ScheduleCase{"VideoAhead", 4'000'000, -45'000},
                                           ScheduleCase{"NearTheMuxRate", 8'500'000, 0},
                                           ScheduleCase{"LowRateVideoFarAhead", 500'000, -180'000}),
                         [](const auto& instance) { return instance.param.name; });

TEST(PackMultiplexerTest, TheClockBeginsTheStartDelayBeforeTheEarliestFirstUnit) {
  CollectedPacks sink;
  program_stream::MuxSettings settings;
  program_stream::PackMultiplexer mux(sink, settings);
  mux.AddStream(StreamKind::Video, {codec::kVideoStreamId, program_stream::kVideoBuffer});
  mux.AddStream(StreamKind::Audio, {codec::kAudioStreamId, program_stream::kAudioBuffer});
  // Audio is pushed first, yet the video is decoded first, at 4,996,400 against 5,000,000. The
  // video's PTS of 5,003,600 is later than the audio's, so a start chosen by PTS or by order of
  // arrival would fail here.
  mux.Push(StreamKind::Audio, Bytes(3000, 1), 5'000'000, 5'000'000);
  mux.Push(StreamKind::Video, Bytes(3000, 2), 5'003'600, 4'996'400);
  mux.Finish();
  ASSERT_TRUE(mux.ClockOffset());
  EXPECT_EQ(*mux.ClockOffset(), settings.startDelay - 4'996'400);
  const std::vector<FoundPack> packs = WalkPacks(sink.bytes);
  ASSERT_GE(packs.size(), 2u);
  ASSERT_EQ(packs[0].pes.size(), 1u);
  EXPECT_EQ(packs[0].pes[0].streamId, codec::kVideoStreamId) << "the unit decoded first goes first";
  EXPECT_EQ(packs[0].pes[0].dts, settings.startDelay);
}

// Small pictures (one that lost its slices, a low rate) each begin a PES
// packet of their own and carry their own times; a reader finds no picture
// without them. Audio frames may share a packet as they always do.
TEST(PackMultiplexerTest, EveryPictureBeginsAPacketWithItsTimes) {
  CollectedPacks sink;
  program_stream::PackMultiplexer mux(sink, {});
  mux.AddStream(StreamKind::Video, {codec::kVideoStreamId, program_stream::kVideoBuffer});
  mux.AddStream(StreamKind::Audio, {codec::kAudioStreamId, program_stream::kAudioBuffer});
  const std::vector<std::size_t> sizes = {3000, 200, 150, 2500, 40, 900, 60};
  std::int64_t time = 900'000;
  for (std::size_t n = 0; n < sizes.size(); ++n, time += 3600) {
    mux.Push(StreamKind::Audio, Bytes(576, static_cast<std::uint8_t>(n + 1)), time, time);
    mux.Push(StreamKind::Video, Bytes(sizes[n], static_cast<std::uint8_t>(0x40 + n)), time + 3600, time);
  }
  mux.Finish();
  std::size_t starts = 0;
  std::size_t videoBytes = 0;
  std::size_t nextStart = 0; // where the next picture begins in the video stream
  for (const FoundPack& pack : WalkPacks(sink.bytes))
    for (const FoundPes& pes : pack.pes) {
      if (pes.streamId != codec::kVideoStreamId)
        continue;
      const std::size_t end = videoBytes + pes.payload.size();
      std::size_t begun = 0;
      // Counts the pictures whose first byte lies in this packet. They begin at 0, 3000, 3200,
      // 3350 and so on, so a packet holding bytes 3000 to 3249 would count two and fail. The step
      // adds the size of the picture just counted before the index moves on.
      for (; starts < sizes.size() && nextStart < end; nextStart += sizes[starts++])
        ++begun;
      EXPECT_LE(begun, 1u) << "two pictures begin in one packet, before byte " << end;
      if (begun == 1) {
        EXPECT_GE(pes.pts, 0) << "a picture begins in a packet without times";
      }
      videoBytes = end;
    }
  // Fails too when the walk finds no video, in which case the checks in the loop would have tested
  // nothing.
  EXPECT_EQ(starts, sizes.size());
}

TEST(PackMultiplexerTest, WithoutUnitsItWritesNothing) {
  CollectedPacks sink;
  program_stream::PackMultiplexer mux(sink, {});
  mux.AddStream(StreamKind::Video, {codec::kVideoStreamId, program_stream::kVideoBuffer});
  mux.Finish();
  EXPECT_TRUE(sink.bytes.empty());
}

} // namespace
} // namespace korvane
