#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::dvd {

// What a dvdauthor control file says of one title.
struct TitleFacts {
  std::string vobName;    // as dvdauthor opens it, relative to the folder it runs in
  std::string folderName; // where dvdauthor writes VIDEO_TS
  bool lines625 = true;   // PAL, else NTSC
  bool wide = false;      // 16:9, else 4:3
  bool hasAudio = true;
  std::vector<std::int64_t> chapters; // 90 kHz ticks from the title's start, the first 0
};

// Whether a name can stand in the XML as dvdauthor reads it: valid UTF-8
// without the control characters XML 1.0 forbids (a file name may hold any
// byte but '/' and NUL; these cannot be written, not even as references).
bool FitsXml(std::string_view name);

// &, <, >, " and ' as XML's predefined entities, the rest as it is.
std::string EscapeXml(std::string_view text);

// "0:05:00.040": a chapter time as dvdauthor reads it, to the millisecond,
// rounded down.
std::string ChapterTime(std::int64_t ticks);

// The control file for `dvdauthor -x`: one title set with one title of the
// VOB, its chapters, the video standard and aspect, and an empty menu domain
// of the same standard.
std::string DvdauthorControl(const TitleFacts& title);

} // namespace korvane::dvd
