// The recording report over a whole input file, as korvane-cli --info reads
// it, through the real file layer on a file in memory. Whatever the input, the
// report stays within what the file can hold. The elementary-stream readers
// are also fed the input itself, once whole and once in pieces whose sizes
// the input chooses: start codes and frame headers that straddle pieces must
// be read as if they did not.
#include <algorithm>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "fuzz/memory_file.h"
#include "platform/file.h"
#include "pva/pva_packet.h"
#include "report/audio_frame_walker.h"
#include "report/recording_file.h"
#include "report/time_stamp_track.h"
#include "report/video_stream_scanner.h"

namespace korvane::fuzz {
namespace {

void CheckReport(const report::RecordingReport& report, std::size_t size) {
  const std::uint64_t packets = report.video.packets + report.audio.packets + report.otherPackets;
  Require(packets * PVA_HEADER_SIZE <= size, "more packets than the file holds");
  Require(report.video.pictures * 4 <= size && report.audio.frames * 4 <= size, "more pictures or frames than bytes");
  Require(report.damage.incompleteAudioPes <= report.audio.packets, "more incomplete PES packets than audio packets");
  Require(report.damage.surplusAudioBytes <= size, "more surplus audio bytes than the file holds");
  Require(report.damage.truncatedTailBytes < PVA_MAX_PACKET_SIZE, "a tail longer than a packet");
  Require(!report.damage.formatErrorAt || *report.damage.formatErrorAt + PVA_HEADER_SIZE <= size,
          "a format error beyond the last header");
  Require(report.damage.oversizedPackets == 0 || report.damage.formatErrorAt, "an oversized packet that read on");
  Require(!report.duration || *report.duration >= 0, "a negative duration");
  Require(report.gaps.size() <= 2 * report::TimeStampTrack::kKeptJumps && report.gaps.size() <= report.gapCount,
          "gaps beyond their bound or their count");
  Require(std::is_sorted(report.gaps.begin(), report.gaps.end(),
                         [](const report::Gap& a, const report::Gap& b) { return a.byte < b.byte; }),
          "gaps out of file order");
}

// Piece sizes of 1 to 16 bytes, taken from the input's own bytes.
template <typename Reader>
void FeedInPieces(Reader& reader, const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0, i = 0; at < size; ++i) {
    const std::size_t piece = std::min<std::size_t>(size - at, 1 + data[i % size] % 16);
    reader.Feed(data + at, piece);
    at += piece;
  }
}

void CheckPiecesReadAsWhole(const std::uint8_t* data, std::size_t size) {
  report::VideoStreamScanner whole, pieces;
  whole.Feed(data, size);
  FeedInPieces(pieces, data, size);
  Require(whole.Pictures() == pieces.Pictures() && whole.Format().has_value() == pieces.Format().has_value(),
          "the video reader reads pieces differently");
  report::AudioFrameWalker wholeAudio, audioPieces;
  wholeAudio.Feed(data, size);
  FeedInPieces(audioPieces, data, size);
  Require(wholeAudio.Frames() == audioPieces.Frames(), "the audio reader reads pieces differently");
}

} // namespace
} // namespace korvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  using namespace korvane::fuzz;

  MemoryFile input("rec.pva");
  input.Fill(data, size);
  File file;
  Require(file.OpenRead(input.Path()), "cannot open the input");
  CheckReport(report::AnalyzeRecording(file), size);
  CheckPiecesReadAsWhole(data, size);
  return 0;
}
