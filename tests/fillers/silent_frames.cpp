// Writes silent MPEG audio frames for ffmpeg to decode (fillers_test.py):
//
//   korvane_silent_frames write HEADER COUNT OUT [--average]
//       COUNT silent frames made from HEADER (8 hex digits) into OUT;
//   korvane_silent_frames insert IN OUT AT COUNT [--average]
//       the frames of the MPEG audio stream IN with COUNT silent frames, made
//       from the header of frame AT (from 0), inserted behind that frame.
//
// Without --average every silent frame is unpadded; with it the padding bits
// follow SilentFramePadding. Prints the lengths of the silent frames written on
// one line; insert prints the number of frames of IN on the next.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "codec/audio_header.h"
#include "codec/silent_audio_frame.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using korvane::codec::ParseAudioFrameHeader;

std::optional<Bytes> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Appends count silent frames made from header to out, and prints their lengths.
bool AppendSilence(const std::uint8_t* header, unsigned count, bool average, Bytes& out) {
  const std::span<const std::uint8_t> streamHeader(header, korvane::codec::kAudioFrameHeaderBytes);
  for (unsigned i = 0; i < count; ++i) {
    const bool padding = average && korvane::codec::SilentFramePadding(streamHeader, i);
    Bytes frame(korvane::codec::SilentAudioFrameLength(streamHeader, padding));
    if (frame.empty() || korvane::codec::WriteSilentAudioFrame(streamHeader, padding, frame) != frame.size())
      return false;
    out.insert(out.end(), frame.begin(), frame.end());
    std::cout << frame.size() << (i + 1 < count ? " " : "");
  }
  std::cout << "\n";
  return true;
}

int Write(const std::string& headerHex, unsigned count, const std::string& outPath, bool average) {
  const std::uint32_t word = static_cast<std::uint32_t>(std::stoul(headerHex, nullptr, 16));
  const std::uint8_t header[] = {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                 static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
  Bytes out;
  if (!AppendSilence(header, count, average, out)) {
    std::cerr << "no silent frame for header " << headerHex << "\n";
    return 1;
  }
  return WriteFile(outPath, out) ? 0 : 1;
}

int Insert(const std::string& inPath, const std::string& outPath, unsigned at, unsigned count, bool average) {
  const std::optional<Bytes> in = ReadFile(inPath);
  if (!in) {
    std::cerr << "cannot read " << inPath << "\n";
    return 1;
  }
  Bytes out;
  std::size_t position = 0;
  unsigned frames = 0;
  for (unsigned frame = 0; position < in->size(); ++frame) {
    const auto header = ParseAudioFrameHeader(in->data() + position, in->size() - position);
    if (!header || header->frameLength == 0 || header->frameLength > in->size() - position) {
      std::cerr << "no whole frame at byte " << position << "\n";
      return 1;
    }
    out.insert(out.end(), in->begin() + static_cast<std::ptrdiff_t>(position),
               in->begin() + static_cast<std::ptrdiff_t>(position + header->frameLength));
    if (frame == at && !AppendSilence(in->data() + position, count, average, out)) {
      std::cerr << "no silent frame for frame " << at << "\n";
      return 1;
    }
    position += header->frameLength;
    frames = frame + 1;
  }
  std::cout << frames << "\n";
  return WriteFile(outPath, out) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool average = !args.empty() && args.back() == "--average";
  const std::size_t positional = args.size() - (average ? 1 : 0);
  try {
    if (positional == 4 && args[0] == "write")
      return Write(args[1], static_cast<unsigned>(std::stoul(args[2])), args[3], average);
    if (positional == 5 && args[0] == "insert")
      return Insert(args[1], args[2], static_cast<unsigned>(std::stoul(args[3])),
                    static_cast<unsigned>(std::stoul(args[4])), average);
  } catch (const std::exception& error) { // a number that is none
    std::cerr << error.what() << "\n";
    return 2;
  }
  std::cerr << "usage: korvane_silent_frames write HEADER COUNT OUT [--average]\n"
               "       korvane_silent_frames insert IN OUT AT COUNT [--average]\n";
  return 2;
}
