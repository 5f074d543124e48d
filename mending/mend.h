#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane::mending {

enum class MendStream { Video, Audio, Both };

// One thing found wrong in a recording, and what was made of it. Times are
// on the outputs' time line (90 kHz ticks), bytes are offsets in the input.
struct Mend {
  enum class Kind {
    BytesSkipped,     // damaged bytes stepped over: amount bytes at byte
    PacketsLost,      // the packet counter jumped: amount packets missing before byte
    PacketRepeated,   // a packet recorded twice: the copy at byte dropped
    AudioFilled,      // a gap of amount ticks at time filled with frames silent frames
    AudioLeftOut,     // frames audio frames that overlap the audio before them left out
    VideoGap,         // amount ticks (frames pictures) of video lost from time; the gap stays
    VideoFilled,      // in a stream without a clock: frames repeated pictures fill amount ticks
    ClockJump,        // the clock stepped by amount ticks with nothing lost: closed at time
    NewClock,         // the clock started again after lost data: closed at time
    PicturesDropped,  // frames pictures that cannot be placed after a break left out
    PictureDamaged,   // a picture that lost bytes at its end (slices); kept, decoders conceal it
    AudioFrameBroken, // an audio frame whose header fails, left out at time (a silent frame fills it)
  };
  static constexpr std::size_t kKinds = static_cast<std::size_t>(Kind::AudioFrameBroken) + 1;
  Kind kind = Kind::BytesSkipped;
  MendStream stream = MendStream::Both;
  std::uint64_t byte = 0;   // where in the input it was found
  std::int64_t time = 0;    // where on the output's time line
  std::int64_t amount = 0;  // bytes, packets or ticks, by kind
  std::uint64_t frames = 0; // frames or pictures, by kind
};

// Hears of every mend as it is made.
class MendListener {
public:
  virtual ~MendListener() = default;
  virtual void Mended(const Mend& mend) = 0;
};

} // namespace korvane::mending
