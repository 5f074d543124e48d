#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mending/clock_jump_rule.h"
#include "streams/access_units.h"
#include "streams/picture_cutter.h"

namespace korvane::streams {

class PictureQueue {
public:
  virtual ~PictureQueue() = default;
  // The first picture of the output, with its stream's format.
  virtual void VideoStarts(const VideoStream& stream, std::int64_t firstShownPts) = 0;
  virtual void TakePicture(const Picture& picture) = 0;
};

// Turns cut pictures into the pictures of the output.
//
// Clean start: the output begins at the first I-picture with a sequence header
// in front of it, and again so after lost bytes. The B-pictures that follow it
// in decode order but are shown before it refer to a picture of the group
// before; unless its group of pictures header says closed_gop (and no
// broken_link), they are left out.
//
// Time stamps: a picture without one of its own is placed by its
// temporal_reference, at whole frame periods from the latest picture that had
// one in its group of pictures, or from the end of the group before when
// that group was seen from its start; else a group's first picture waits for
// the next picture of its group and is placed from its time stamp (a copy
// of it is held meanwhile). The DTS
// is the PTS for a B-picture and the PTS of the anchor picture before for an
// I- or P-picture, one frame period before the first picture shown for the
// first; a DTS that would not rise, or a PTS below its DTS, is moved up.
//
// With a clock-jump rule (mending), each time stamp is judged against the time
// the pictures before it give, and a picture without a time stamp of its own
// is never placed from a picture before a break: after lost bytes the
// pictures wait for the next time stamp. The listener for mends hears of the
// pictures left out after a break and of those kept that lost slices.
class PictureSequencer final : public CutPictureListener {
public:
  explicit PictureSequencer(PictureQueue& queue, mending::ClockJumpRule* clock = nullptr,
                            mending::MendListener* mends = nullptr)
      : m_queue(queue), m_clock(clock), m_mends(mends) {}

  void Cut(const CutPicture& cut) override;

private:
  struct HeldPicture {
    CutPicture cut;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> sequenceHeader;
  };

  void Sequence(const CutPicture& cut);
  std::optional<std::int64_t> PresentationTime(const CutPicture& cut);
  bool Start(const CutPicture& cut, std::int64_t pts);
  bool IsLeadingPicture(const CutPicture& cut);
  std::int64_t DecodeTime(const CutPicture& cut, std::int64_t& pts);
  std::int64_t Frames(std::int64_t count) const;
  void LeftOut();

  PictureQueue& m_queue;
  mending::ClockJumpRule* m_clock;
  mending::MendListener* m_mends;
  bool m_everStarted = false;
  bool m_restartAfterLoss = false;           // the latest start came after lost bytes
  std::optional<std::int64_t> m_latestShown; // of the pictures handed on
  bool m_lossSinceStamp = false;
  bool m_lossInGroup = false;                  // pictures of the group were lost (mending)
  std::optional<std::int64_t> m_breakExpected; // the time the pictures would have gone on at
  bool m_started = false;
  codec::FrameRate m_frameRate;

  // Placing pictures without a time stamp.
  bool m_groupSeenWhole = false;             // the group before the current one, from its header on
  std::optional<HeldPicture> m_held;         // a group's first picture, waiting to be placed by the next
  std::optional<std::int64_t> m_anchorPts;   // a picture of the group with a known time
  std::uint16_t m_anchorReference = 0;       // and its temporal_reference
  std::optional<std::int64_t> m_groupLatest; // the latest time shown in the group so far

  // The leading B-pictures of the start.
  bool m_leadingOpen = false;
  std::uint16_t m_startReference = 0;

  // Decode order.
  std::optional<std::int64_t> m_anchorBeforePts;
  std::int64_t m_firstDts = 0;
  std::int64_t m_restartShown = 0; // the first time shown from the latest start
  std::optional<std::int64_t> m_lastDts;
  std::vector<std::uint8_t> m_sequenceHeader;
};

} // namespace korvane::streams
