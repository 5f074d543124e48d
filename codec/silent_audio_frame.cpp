// Silent MPEG audio frames (ISO/IEC 11172-3 2.4.1, ISO/IEC 13818-3 2.4.1).

#include "codec/silent_audio_frame.h"

#include <algorithm>
#include <array>
#include <optional>

#include "codec/audio_crc.h"
#include "codec/audio_header.h"
#include "codec/bit_writer.h"

namespace korvane::codec {
namespace {

constexpr std::uint8_t kPaddingBit = 0x02; // in header byte 2
constexpr std::uint8_t kJointStereo = 0x1; // mode '01'
constexpr unsigned kSubbands = 32;         // SBLIMIT

// What the header says of the syntax of the audio data behind it.
struct FrameSyntax {
  AudioFrameHeader header;        // frameLength: the silent frame's, with its padding
  bool padding = false;           // padding_bit
  std::uint8_t mode = 0;          // 2 bits
  std::uint8_t modeExtension = 0; // 2 bits
};

std::optional<FrameSyntax> ReadSyntax(std::span<const std::uint8_t> streamHeader, bool padding) {
  if (streamHeader.size() < kAudioFrameHeaderBytes)
    return std::nullopt;
  std::array<std::uint8_t, kAudioFrameHeaderBytes> bytes{};
  std::copy_n(streamHeader.begin(), bytes.size(), bytes.begin());
  bytes[2] = static_cast<std::uint8_t>(padding ? bytes[2] | kPaddingBit : bytes[2] & ~kPaddingBit);
  const std::optional<AudioFrameHeader> header = ParseAudioFrameHeader(bytes.data(), bytes.size());
  if (!header || header->frameLength == 0) // the free format has no length of its own
    return std::nullopt;
  return FrameSyntax{*header, padding, static_cast<std::uint8_t>(bytes[3] >> 6),
                     static_cast<std::uint8_t>((bytes[3] >> 4) & 0x3)};
}

// The first subband whose samples both channels share: 4, 8, 12 or 16 by
// mode_extension in joint stereo, else none (Layers I and II).
unsigned Bound(const FrameSyntax& syntax, unsigned sblimit) {
  if (syntax.mode != kJointStereo)
    return sblimit;
  return std::min(4u * (syntax.modeExtension + 1u), sblimit);
}

// The width nbal of allocation[ch][sb] in Layer II, by runs of subbands of one
// width: Tables B.2a to B.2d of ISO/IEC 11172-3, Table B.1 of 13818-3.
struct NbalRun {
  std::uint8_t subbands;
  std::uint8_t width;
};
using AllocationTable = std::array<NbalRun, 3>;
constexpr AllocationTable kTableA{{{11, 4}, {12, 3}, {4, 2}}}; // sblimit 27
constexpr AllocationTable kTableB{{{11, 4}, {12, 3}, {7, 2}}}; // sblimit 30
constexpr AllocationTable kTableC{{{2, 4}, {6, 3}, {0, 0}}};   // sblimit 8
constexpr AllocationTable kTableD{{{2, 4}, {10, 3}, {0, 0}}};  // sblimit 12
constexpr AllocationTable kLowRateTable{{{4, 4}, {7, 3}, {19, 2}}};

// 11172-3 chooses the table by sampling frequency and bit rate per channel;
// the lower sampling frequencies of 13818-3 have one table for all.
const AllocationTable& Layer2Table(const FrameSyntax& syntax) {
  if (syntax.header.version != AudioFrameHeader::Version::Mpeg1)
    return kLowRateTable;
  const std::uint32_t perChannel = syntax.header.bitRate / 1000 / syntax.header.channels; // kbit/s
  const std::uint32_t rate = syntax.header.sampleRate;
  if ((rate == 48000 && perChannel >= 56) || (perChannel >= 56 && perChannel <= 80))
    return kTableA;
  if (rate != 48000 && perChannel >= 96)
    return kTableB;
  return rate != 32000 ? kTableC : kTableD;
}

unsigned Sblimit(const AllocationTable& table) {
  unsigned sblimit = 0;
  for (const NbalRun& run : table)
    sblimit += run.subbands;
  return sblimit;
}

unsigned Nbal(const AllocationTable& table, unsigned subband) {
  for (const NbalRun& run : table) {
    if (subband < run.subbands)
      return run.width;
    subband -= run.subbands;
  }
  return 0;
}

void WriteHeader(BitWriter& bits, std::span<const std::uint8_t> source, bool padding) {
  bits.Put(0x7FF, 11);                 // syncword, its first 11 bits
  bits.Put((source[1] >> 4) & 0x1, 1); // syncword, its last bit ('0' in MPEG 2.5)
  bits.Put((source[1] >> 3) & 0x1, 1); // ID
  bits.Put((source[1] >> 1) & 0x3, 2); // layer
  bits.Put(source[1] & 0x1, 1);        // protection_bit
  bits.Put(source[2] >> 4, 4);         // bitrate_index
  bits.Put((source[2] >> 2) & 0x3, 2); // sampling_frequency
  bits.PutFlag(padding);               // padding_bit
  bits.Put(source[2] & 0x1, 1);        // private_bit
  bits.Put(source[3] >> 6, 2);         // mode
  bits.Put((source[3] >> 4) & 0x3, 2); // mode_extension
  bits.Put((source[3] >> 3) & 0x1, 1); // copyright
  bits.Put((source[3] >> 2) & 0x1, 1); // original/copy
  bits.Put(source[3] & 0x3, 2);        // emphasis
}

// Layer I audio_data up to the scale factors: no subband carries samples.
void WriteLayer1Allocation(BitWriter& bits, const FrameSyntax& syntax) {
  const unsigned bound = Bound(syntax, kSubbands);
  for (unsigned sb = 0; sb < bound; ++sb)
    for (unsigned ch = 0; ch < syntax.header.channels; ++ch)
      bits.Put(0, 4); // allocation[ch][sb] '0000'
  for (unsigned sb = bound; sb < kSubbands; ++sb)
    bits.Put(0, 4); // allocation[sb], both channels
}

// Layer II audio_data up to scfsi, which, like the scale factors and the
// samples, is sent only for subbands that have an allocation.
void WriteLayer2Allocation(BitWriter& bits, const FrameSyntax& syntax) {
  const AllocationTable& table = Layer2Table(syntax);
  const unsigned sblimit = Sblimit(table);
  const unsigned bound = Bound(syntax, sblimit);
  for (unsigned sb = 0; sb < bound; ++sb)
    for (unsigned ch = 0; ch < syntax.header.channels; ++ch)
      bits.Put(0, Nbal(table, sb)); // allocation[ch][sb]
  for (unsigned sb = bound; sb < sblimit; ++sb)
    bits.Put(0, Nbal(table, sb)); // allocation[sb], both channels
}

// Layer III side_information: no granule takes bits from the main data.
void WriteLayer3SideInformation(BitWriter& bits, const FrameSyntax& syntax) {
  const bool mpeg1 = syntax.header.version == AudioFrameHeader::Version::Mpeg1;
  const unsigned channels = syntax.header.channels;
  const unsigned granules = mpeg1 ? 2 : 1;
  bits.Put(0, mpeg1 ? 9 : 8);                              // main_data_begin: no bytes from earlier frames
  bits.Put(0, mpeg1 ? (channels == 1 ? 5 : 3) : channels); // private_bits
  if (mpeg1)
    for (unsigned ch = 0; ch < channels; ++ch)
      bits.Put(0, 4); // scfsi[ch][scfsi_band], 4 bands
  for (unsigned gr = 0; gr < granules; ++gr) {
    for (unsigned ch = 0; ch < channels; ++ch) {
      bits.Put(0, 12);            // part2_3_length: no scale factors, no Huffman code
      bits.Put(0, 9);             // big_values
      bits.Put(0, 8);             // global_gain
      bits.Put(0, mpeg1 ? 4 : 9); // scalefac_compress: slen 0, no scale factor bits
      bits.Put(0, 1);             // window_switching_flag: a long block
      for (unsigned region = 0; region < 3; ++region)
        bits.Put(0, 5); // table_select[region]
      bits.Put(0, 4);   // region0_count
      bits.Put(0, 3);   // region1_count
      if (mpeg1)
        bits.Put(0, 1); // preflag
      bits.Put(0, 1);   // scalefac_scale
      bits.Put(0, 1);   // count1table_select
    }
  }
}

// Writes the header, crc_check as zero and the audio data up to the last bit
// that crc_check protects, and answers how many bits behind crc_check those
// are. Everything after them is zero in a silent frame.
std::size_t WriteProtectedPart(BitWriter& bits, std::span<const std::uint8_t> source, const FrameSyntax& syntax) {
  WriteHeader(bits, source, syntax.padding);
  if (syntax.header.protection)
    bits.Put(0, 16); // crc_check, filled in once the bits it protects are written
  const std::size_t protectedStart = bits.BitCount();
  switch (syntax.header.layer) {
  case 1: WriteLayer1Allocation(bits, syntax); break;
  case 2: WriteLayer2Allocation(bits, syntax); break;
  default: WriteLayer3SideInformation(bits, syntax); break;
  }
  return bits.BitCount() - protectedStart;
}

} // namespace

std::size_t SilentAudioFrameLength(std::span<const std::uint8_t> streamHeader, bool padding) {
  const std::optional<FrameSyntax> syntax = ReadSyntax(streamHeader, padding);
  if (!syntax)
    return 0;
  // A frame too short for its own bit allocation has no silent form.
  BitWriter bits = BitWriter::Counting();
  WriteProtectedPart(bits, streamHeader, *syntax);
  if (bits.ByteCount() > syntax->header.frameLength)
    return 0;
  return syntax->header.frameLength;
}

std::size_t WriteSilentAudioFrame(std::span<const std::uint8_t> streamHeader, bool padding,
                                  std::span<std::uint8_t> dest) {
  const std::size_t length = SilentAudioFrameLength(streamHeader, padding);
  if (length == 0 || dest.size() < length)
    return 0;
  const FrameSyntax syntax = *ReadSyntax(streamHeader, padding);
  const std::span<std::uint8_t> frame = dest.first(length);
  BitWriter bits(frame);
  const std::size_t protectedBits = WriteProtectedPart(bits, streamHeader, syntax);
  bits.FillZerosTo(length); // ancillary_data; in Layer III the main data left unused
  if (syntax.header.protection) {
    const std::uint16_t crc = AudioFrameCrc(frame, protectedBits).value_or(0);
    frame[kAudioCrcOffset] = static_cast<std::uint8_t>(crc >> 8); // crc_check
    frame[kAudioCrcOffset + 1] = static_cast<std::uint8_t>(crc);
  }
  return length;
}

bool SilentFramePadding(std::span<const std::uint8_t> streamHeader, std::uint64_t index) {
  const std::optional<FrameSyntax> syntax = ReadSyntax(streamHeader, false);
  if (!syntax)
    return false;
  const AudioFrameHeader& header = syntax->header;
  // Slots per nominal frame, as the fraction slots / sampleRate.
  const std::uint64_t slots =
      header.layer == 1 ? 12ull * header.bitRate : std::uint64_t{header.samplesPerFrame} / 8 * header.bitRate;
  const std::uint64_t remainder = slots % header.sampleRate;
  // The sequence repeats every sampleRate frames; its whole slots after n
  // frames are floor(n * slots / sampleRate), of which each frame has the
  // unpadded floor(slots / sampleRate).
  const std::uint64_t n = index % header.sampleRate;
  return (n + 1) * remainder / header.sampleRate != n * remainder / header.sampleRate;
}

} // namespace korvane::codec
