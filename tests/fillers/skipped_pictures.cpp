// Inserts skipped P-pictures into an MPEG-1/2 video elementary stream for
// ffmpeg to decode (fillers_test.py):
//
//   korvane_skipped_pictures IN OUT AT COUNT
//
// COUNT pictures that repeat the AT-th I- or P-picture (from 0, in decoding
// order; "last": the last one) go where the next I- or P-picture begins, in
// front of the headers before it, or at the end of the stream. Their picture_coding_extension
// facts are that anchor's, their temporal_reference counts on from it.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "codec/coding_extensions.h"
#include "codec/skipped_picture.h"
#include "codec/start_code_search.h"
#include "codec/video_header.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace codec = korvane::codec;

struct StartCode {
  std::size_t at; // of the 00 00 01 prefix
  std::uint8_t code;
};

struct Picture {
  std::size_t unitStart; // the first header in front of it, or its own start code
  std::size_t startCode;
  codec::PictureHeader header;
  std::optional<codec::PictureCodingExtension> extension;
};

struct Stream {
  std::optional<codec::SequenceHeader> sequenceHeader;
  std::optional<codec::SequenceExtension> sequenceExtension;
  std::optional<codec::SequenceCoding> sequenceCoding;
  std::vector<Picture> pictures;
  std::size_t end = 0; // of the pictures: at the sequence_end_code, or the end of the bytes
};

std::vector<StartCode> StartCodes(const Bytes& bytes) {
  std::vector<StartCode> codes;
  for (std::size_t end = codec::FindPrefixEnd(bytes.data(), bytes.size(), 2); end + 1 < bytes.size();
       end = codec::FindPrefixEnd(bytes.data(), bytes.size(), end + 1))
    codes.push_back({end - 2, bytes[end + 1]});
  return codes;
}

bool IsSlice(std::uint8_t code) { return code >= codec::kFirstSliceStartCode && code <= codec::kLastSliceStartCode; }

void ReadExtension(const Bytes& bytes, std::size_t behind, Stream& stream) {
  const std::uint8_t* at = bytes.data() + behind;
  const std::size_t size = bytes.size() - behind;
  if (!stream.pictures.empty()) {
    if (auto extension = codec::ParsePictureCodingExtension(at, size))
      stream.pictures.back().extension = extension;
  } else if (!stream.sequenceExtension) {
    stream.sequenceExtension = codec::ParseSequenceExtension(at, size);
    stream.sequenceCoding = codec::ParseSequenceCoding(at, size);
  }
}

Stream Walk(const Bytes& bytes) {
  Stream stream;
  stream.end = bytes.size();
  constexpr std::size_t kNone = SIZE_MAX;
  std::size_t headersStart = kNone; // of the headers since the last slice
  for (const StartCode& code : StartCodes(bytes)) {
    const std::size_t behind = code.at + 4;
    if (IsSlice(code.code)) {
      headersStart = kNone;
      continue;
    }
    if (headersStart == kNone)
      headersStart = code.at;
    if (code.code == codec::kSequenceHeaderCode && !stream.sequenceHeader)
      stream.sequenceHeader = codec::ParseSequenceHeader(bytes.data() + behind, bytes.size() - behind);
    else if (code.code == codec::kExtensionStartCode)
      ReadExtension(bytes, behind, stream);
    else if (code.code == codec::kPictureStartCode) {
      const auto header = codec::ParsePictureHeader(bytes.data() + behind, bytes.size() - behind);
      if (header)
        stream.pictures.push_back({headersStart, code.at, *header, std::nullopt});
    } else if (code.code == codec::kSequenceEndCode) {
      stream.end = code.at;
      break;
    }
  }
  return stream;
}

bool IsAnchor(const Picture& picture) {
  return picture.header.codingType == codec::kPictureTypeI || picture.header.codingType == codec::kPictureTypeP;
}

constexpr unsigned kLastAnchor = ~0u;

int Insert(const Bytes& in, const std::string& outPath, unsigned at, unsigned count) {
  const Stream stream = Walk(in);
  if (!stream.sequenceHeader) {
    std::cerr << "no sequence header\n";
    return 1;
  }
  const codec::VideoFormat format = codec::DescribeVideo(*stream.sequenceHeader, stream.sequenceExtension);
  const codec::SkippedPictureSequence sequence = codec::SkippedPictureSequenceOf(format, stream.sequenceCoding);

  std::vector<std::size_t> anchors; // of the pictures
  for (std::size_t i = 0; i < stream.pictures.size(); ++i)
    if (IsAnchor(stream.pictures[i]))
      anchors.push_back(i);
  if (anchors.empty() || (at != kLastAnchor && at >= anchors.size())) {
    std::cerr << "no such I- or P-picture\n";
    return 1;
  }
  const std::size_t which = at == kLastAnchor ? anchors.size() - 1 : at;
  const Picture& reference = stream.pictures[anchors[which]];
  const std::size_t insertAt = which + 1 < anchors.size() ? stream.pictures[anchors[which + 1]].unitStart : stream.end;
  const codec::SkippedPictureCoding coding =
      reference.extension ? codec::SkippedPictureCodingOf(*reference.extension) : codec::SkippedPictureCoding{};

  Bytes out(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(insertAt));
  for (unsigned i = 0; i < count; ++i) {
    Bytes picture(codec::SkippedPictureLength(sequence));
    const auto temporalReference = static_cast<std::uint16_t>((reference.header.temporalReference + i + 1) & 0x3FF);
    if (picture.empty() || codec::WriteSkippedPicture(sequence, coding, temporalReference, picture) != picture.size()) {
      std::cerr << "no skipped picture for " << format.width << "x" << format.height << "\n";
      return 1;
    }
    out.insert(out.end(), picture.begin(), picture.end());
  }
  out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(insertAt), in.end());
  std::ofstream file(outPath, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return file ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: korvane_skipped_pictures IN OUT AT COUNT\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const Bytes in((std::istreambuf_iterator<char>(file)), {});
  if (!file && !file.eof()) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  try {
    const std::string at = argv[3];
    return Insert(in, argv[2], at == "last" ? kLastAnchor : static_cast<unsigned>(std::stoul(at)),
                  static_cast<unsigned>(std::stoul(argv[4])));
  } catch (const std::exception& error) { // a number that is none
    std::cerr << error.what() << "\n";
    return 2;
  }
}
