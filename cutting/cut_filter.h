#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "cutting/cut_list.h"
#include "cutting/picture_layout.h"
#include "streams/access_units.h"

namespace korvane::cutting {

// A part of the recording as the output holds it: where it lies in the
// recording (ticks from its first picture shown) and where it begins on the
// output's time line.
struct KeptPart {
  std::int64_t sourceStart = 0;
  std::int64_t sourceEnd = 0;
  std::int64_t outputStart = 0;
};

struct CutSummary {
  std::vector<KeptPart> parts;
  // A part asked for that begins at or after the recording's end, and that
  // end (ticks from the first picture shown).
  std::optional<TimeRange> outside;
  std::int64_t recordingLength = 0;
  // The first picture shown and the first audio frame written, on the output's time line.
  std::optional<std::int64_t> firstShownPts;
  std::optional<std::int64_t> firstAudioPts;
};

// Passes on the access units of the parts a cut list keeps, the output's time
// line running on across each join without a hole.
//
// Cuts fall on groups of pictures: a group is kept when the time of its
// I-picture lies in a part kept, so a part begins with the first I-picture at
// or after its start and ends before the first I-picture at or after its end.
// After a join the B-pictures that refer across it (those shown before the
// I-picture of an open group) are left out and the group is marked closed_gop.
//
// Each part keeps its pictures' own times, moved by one amount: the first
// part to where the recording's first picture is shown, each after it to
// where the part before ends. Audio is cut
// at the frame nearest each join: the frames play one after the other across
// it, the first frame of a part being the one whose time, so moved, lies
// nearest to where the audio before it ends; within a part the frames keep
// their times. So after every join the audio stands where the recording had
// it within half a frame, however many joins came before.
//
// Audio frames are held until the pictures have shown whether their time is
// kept, or once more than kHoldBytes of them wait (the video has ended).
class CutFilter final : public streams::AccessUnitSink {
public:
  static constexpr std::size_t kHoldBytes = std::size_t{4} * 1024 * 1024;

  CutFilter(CutList cuts, streams::AccessUnitSink& next) : m_cuts(std::move(cuts)), m_next(next) {}

  void Begin(const streams::StreamSet& streams) override;
  void WritePicture(const streams::Picture& picture) override;
  void WriteAudioFrame(const streams::AudioFrame& frame) override;
  void End() override;

  const CutSummary& Summary() const { return m_summary; }

private:
  struct Part {
    std::int64_t shownStart = 0;          // pts of its first picture shown
    std::int64_t shift = 0;               // added to its units' times
    std::optional<std::int64_t> shownEnd; // once it has ended
  };
  struct HeldFrame {
    std::vector<std::uint8_t> bytes;
    std::int64_t pts = 0;
    std::int64_t duration = 0;
  };

  void GroupStarts(const streams::Picture& picture, const PictureLayout& layout);
  void EndPart();
  void PassPicture(const streams::Picture& picture, const std::optional<PictureLayout>& layout);
  void ReleaseAudio(bool everything);
  void TakeAudio(const HeldFrame& frame);
  void TakeAudioAlone(const HeldFrame& frame);
  void FindOutside();
  std::int64_t Frames(std::int64_t count) const;

  CutList m_cuts;
  streams::AccessUnitSink& m_next;
  CutSummary m_summary;
  codec::FrameRate m_frameRate;
  bool m_hasVideo = false;

  // Video.
  std::optional<std::int64_t> m_origin; // pts of the recording's first picture shown
  std::vector<Part> m_parts;
  bool m_inPart = false;
  bool m_dropLeading = false;                 // the open group after a join: its leading B-pictures go
  std::int64_t m_joinPts = 0;                 // of the I-picture after the join
  bool m_joinNext = false;                    // the next picture passed is the join's I-picture
  bool m_markJoin = false;                    // and its group must be marked closed
  std::optional<std::int64_t> m_partLatest;   // latest pts shown in the part
  std::optional<std::int64_t> m_latest;       // latest pts of any picture
  std::optional<std::int64_t> m_decided;      // every time shown below it is known kept or cut
  std::optional<std::int64_t> m_lastDts;      // on the output's time line
  std::vector<std::uint8_t> m_sequenceHeader; // the latest, for joins at groups without one
  std::vector<std::uint8_t> m_joined;

  // Audio.
  std::deque<HeldFrame> m_held;
  std::vector<std::vector<std::uint8_t>> m_spare; // the bytes of frames passed on, for reuse
  std::size_t m_heldBytes = 0;
  std::size_t m_audioPart = 0; // the part audio is in, or waits for
  bool m_audioInPart = false;
  std::int64_t m_audioError = 0;          // where the frames of the part stand against its pictures
  std::optional<std::int64_t> m_audioEnd; // on the output's time line
};

} // namespace korvane::cutting
