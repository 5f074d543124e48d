#include "dvd/navigation_pack.h"

#include <algorithm>

#include "codec/program_stream_headers.h"
#include "program_stream/program_stream_writer.h"

namespace korvane::dvd {
namespace {

using program_stream::kPackSize;

// The stream_id loop of the DVD system header: all video streams, all MPEG
// audio streams, private stream 1 (AC-3, LPCM, subpictures) and private
// stream 2 (the navigation packets).
constexpr codec::SystemHeaderStream kDvdStreams[] = {
    {codec::kAllVideoStreamsId, true, 232},
    {codec::kAllAudioStreamsId, false, 32},
    {codec::kPrivateStream1Id, true, 58},
    {codec::kPrivateStream2Id, true, 2},
};

constexpr std::uint16_t kPciPacketSize = kDsiPacketAt - kPciPacketAt;
constexpr std::uint16_t kDsiPacketSize = kPackSize - kDsiPacketAt;

static_assert(codec::kPackHeaderSize + codec::SystemHeaderSize(std::size(kDvdStreams)) == kPciPacketAt,
              "the PCI packet follows the pack header and the system header");

} // namespace

void WriteNavigationPack(std::span<std::uint8_t, kPackSize> pack, std::int64_t scr, bool hasAudio) {
  std::fill(pack.begin(), pack.end(), std::uint8_t{0});
  std::size_t at = codec::WritePackHeader(pack.data(), scr, program_stream::kDvdMuxRate, 0);
  codec::SystemHeaderFields fields;
  fields.rateBound = codec::ProgramMuxRate(program_stream::kDvdMuxRate);
  fields.audioBound = hasAudio ? 1 : 0;
  fields.systemAudioLockFlag = true;
  fields.systemVideoLockFlag = true;
  fields.videoBound = 1;
  fields.streams = kDvdStreams;
  at += codec::WriteSystemHeader(pack.data() + at, fields);
  codec::WritePacketPrefix(pack.data() + at, codec::kPrivateStream2Id, kPciPacketSize);
  pack[at + codec::kPesPrefixSize] = kPciSubstream; // substream_id, then pci_gi and the rest, zero
  codec::WritePacketPrefix(pack.data() + kDsiPacketAt, codec::kPrivateStream2Id, kDsiPacketSize);
  pack[kDsiPacketAt + codec::kPesPrefixSize] = kDsiSubstream; // substream_id, then dsi_gi and the rest, zero
}

} // namespace korvane::dvd
