#pragma once

#include <cstdint>
#include <exception>
#include <optional>

#include "codec/audio_header.h"
#include "codec/video_header.h"
#include "streams/access_units.h"

namespace korvane::dvd {

// Why a recording cannot become DVD-Video without re-encoding.
struct FormatRefusal {
  enum class Reason {
    NoVideo,         // a DVD title needs a video stream
    Width,           // not 720, 704 or 352 pixels wide
    Height,          // not 576 or 480 lines (or 288, 240 at 352 wide)
    FrameRate,       // 576 and 288 lines need 25 fps, 480 and 240 need 29.97
    Mpeg1Size,       // ISO/IEC 11172-2 video other than 352x288 or 352x240
    Aspect,          // display aspect ratio neither 4:3 nor 16:9
    WideAtNarrow,    // 16:9 at 352 wide
    VideoBitRate,    // the sequence header's bit_rate above 9.8 Mbit/s
    AudioLayer,      // MPEG audio other than Layer II
    AudioSampleRate, // not 48 kHz
  };
  Reason reason = Reason::NoVideo;
  codec::VideoFormat video; // the recording's, when it has video
  std::optional<codec::AudioFrameHeader> audio;
};

// The video bit rate DVD-Video allows at most, bit/s.
inline constexpr std::uint64_t kLargestVideoBitRate = 9'800'000;

// What DVD-Video takes of MPEG video and audio: MPEG-2 video at 720, 704 or
// 352 by 576 lines at 25 fps or 480 lines at 29.97 fps, or 352x288 / 352x240,
// MPEG-1 video at those two only; 4:3, or 16:9 at 720 and 704 wide; at most
// 9.8 Mbit/s; MPEG-1 Layer II audio at 48 kHz. The first rule broken, or none.
std::optional<FormatRefusal> CheckFormat(const streams::StreamSet& streams);

// Thrown by the DVD writer as it begins, before it has written a byte.
class FormatRefused : public std::exception {
public:
  explicit FormatRefused(const FormatRefusal& refusal) : m_refusal(refusal) {}
  const char* what() const noexcept override { return "not DVD-Video"; }
  const FormatRefusal& refusal() const noexcept { return m_refusal; }

private:
  FormatRefusal m_refusal;
};

// aspect_ratio_information of ISO/IEC 13818-2: 4:3 and 16:9 display.
inline constexpr std::uint8_t kAspect4By3 = 2;
inline constexpr std::uint8_t kAspect16By9 = 3;

// 576 or 288 lines: the 625-line system (PAL); else the 525-line one (NTSC).
constexpr bool Is625Lines(const codec::VideoFormat& video) { return video.height == 576 || video.height == 288; }

} // namespace korvane::dvd
