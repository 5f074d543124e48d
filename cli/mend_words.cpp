/*
 * Puts mends into English for the reader of a result. One function words a single mend, choosing
 * by its kind which of amount, frames, byte and time the phrase uses. The other goes through a
 * tally, lets the first record of each kind speak through that same function, and adds how many
 * more of the kind were counted. The small helpers share one clock rate and keep numbers, units
 * and plurals alike throughout.
 */
#include "cli/mend_words.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "timeline/time_line.h"

namespace korvane::cli {
namespace {

using mending::Mend;
using mending::MendStream;

// Ticks in one second, for both points in time and lengths.
constexpr double kClock = 90000.0;

std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Seconds from the output's start, which is where the time line's origin
// puts the first audio frame.
std::string At(std::int64_t time) {
  // The lead is taken off before dividing, so a time equal to kOriginLead reads "0.0 s" and one
  // 711,000 ticks later "7.9 s".
  return Fixed(static_cast<double>(time - timeline::TimeBase::kOriginLead) / kClock, 1) + " s";
}

// A length, not a point in time, so no lead is taken off: 97,200 ticks give "1.08 s".
std::string Seconds(std::int64_t ticks) { return Fixed(static_cast<double>(ticks) / kClock, 2) + " s"; }

// 4709685 as "4,709,685".
std::string Grouped(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    // A comma goes in wherever the digits still to come make whole groups of three: in 4709685
    // before the second digit (six left) and the fifth (three left). The test on at keeps a
    // six-digit number from starting with a comma.
    if (at > 0 && (digits.size() - at) % 3 == 0)
      grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

std::string StreamName(MendStream stream) {
  switch (stream) {
  case MendStream::Video: return "video";
  case MendStream::Audio: return "audio";
  case MendStream::Both: break;
  }
  return "both streams";
}

std::string Count(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string DescribeMend(const Mend& mend) {
  switch (mend.kind) {
  case Mend::Kind::BytesSkipped:
    return Grouped(static_cast<std::uint64_t>(mend.amount)) + " damaged bytes skipped at byte " + Grouped(mend.byte);
  case Mend::Kind::PacketsLost:
    return Count(static_cast<std::uint64_t>(mend.amount), "packet", "packets") + " of " + StreamName(mend.stream) +
           " lost before byte " + Grouped(mend.byte);
  case Mend::Kind::PacketRepeated:
    return "a " + StreamName(mend.stream) + " packet recorded twice at byte " + Grouped(mend.byte) + ", dropped";
  case Mend::Kind::AudioFilled: return Seconds(mend.amount) + " of audio filled at " + At(mend.time);
  case Mend::Kind::AudioLeftOut:
    return Count(mend.frames, "overlapping audio frame", "overlapping audio frames") + " left out at " + At(mend.time);
  case Mend::Kind::VideoGap: return Seconds(mend.amount) + " of video lost at " + At(mend.time);
  case Mend::Kind::VideoFilled:
    return Seconds(mend.amount) + " of video filled with " +
           Count(mend.frames, "repeated picture", "repeated pictures") + " at " + At(mend.time);
  case Mend::Kind::ClockJump: return "a clock jump of " + Seconds(mend.amount) + " closed at " + At(mend.time);
  case Mend::Kind::NewClock: return "a new clock (" + Seconds(mend.amount) + ") closed at " + At(mend.time);
  case Mend::Kind::PicturesDropped:
    return Count(mend.frames, "picture", "pictures") + " that cannot be placed left out at " + At(mend.time);
  case Mend::Kind::PictureDamaged: return "a picture that lost slices kept at " + At(mend.time);
  case Mend::Kind::AudioFrameBroken: return "an audio frame with a broken header left out at " + At(mend.time);
  }
  // Reached only by a kind that has no case above; its text is empty.
  return {};
}

std::string DescribeMends(const mending::MendTally& tally) {
  if (!tally.Any())
    return {};
  // The first mend of each kind stands for its kind; the others are counted,
  // those past the records kept too.
  std::array<const Mend*, Mend::kKinds> first{};
  for (const Mend& mend : tally.Records()) {
    const auto kind = static_cast<std::size_t>(mend.kind);
    if (!first[kind])
      first[kind] = &mend;
  }
  std::string text;
  // The phrases follow the numeric order of the kinds, not the order in which the mends occurred.
  for (std::size_t kind = 0; kind < Mend::kKinds; ++kind) {
    if (!first[kind])
      continue;
    text += (text.empty() ? "mended: " : "; ") + DescribeMend(*first[kind]);
    // The count includes the mend just described, hence the one taken off: three of a kind end in
    // "(and 2 more)". The value is unsigned, so this relies on a kind with a record having a count
    // of at least 1.
    if (const std::uint64_t more = tally.Count(static_cast<Mend::Kind>(kind)) - 1; more > 0)
      text += " (and " + std::to_string(more) + " more)";
  }
  return text;
}

} // namespace korvane::cli
