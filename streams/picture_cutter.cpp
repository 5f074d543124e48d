#include "streams/picture_cutter.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "codec/start_code_search.h"

namespace korvane::streams {
namespace {

constexpr std::size_t kPrefixBytes = 3; // 00 00 01

// Once the picture being received begins this far into the block, it is
// moved to the front: the bytes copied in and searched stay within the
// processor's nearer caches instead of walking the whole block.
constexpr std::size_t kMoveAfter = std::size_t{64} * 1024;

bool IsSlice(std::uint8_t code) { return code >= codec::kFirstSliceStartCode && code <= codec::kLastSliceStartCode; }

bool IsField(std::uint8_t structure) { return structure != codec::kFramePicture; }

// group_of_pictures_header: time_code (25 bits), closed_gop, broken_link.
constexpr std::size_t kGroupFlagsByte = 3;
constexpr std::uint8_t kBrokenLinkBit = 0x20;

} // namespace

void PictureCutter::MarkBrokenLink(std::size_t prefix) {
  const std::size_t at = prefix + kPrefixBytes + 1 + kGroupFlagsByte;
  if (at < m_fill) {
    m_block[at] |= kBrokenLinkBit;
    m_cut.groupOfPictures->brokenLink = true;
  }
}

PictureCutter::PictureCutter(CutPictureListener& listener, std::size_t capacity)
    : m_listener(listener), m_capacity(std::max<std::size_t>(capacity, 64)),
      m_block(std::make_unique_for_overwrite<std::uint8_t[]>(m_capacity)) {}

void PictureCutter::LendTo(CutBytesHolder& holder) {
  m_holder = &holder;
  if (!m_spare)
    m_spare = std::make_unique_for_overwrite<std::uint8_t[]>(m_capacity);
}

// The other block becomes the one filled; whoever holds a picture in it hears
// first. The one filled so far keeps its bytes.
void PictureCutter::TakeSpare() {
  m_holder->BeforeOverwrite({m_spare.get(), m_capacity});
  std::swap(m_block, m_spare);
}

bool PictureCutter::Lends(const std::uint8_t* bytes) const {
  const auto within = [bytes, this](const std::unique_ptr<std::uint8_t[]>& block) {
    const std::less<const std::uint8_t*> before;
    return block && !before(bytes, block.get()) && before(bytes, block.get() + m_capacity);
  };
  return m_holder && (within(m_block) || within(m_spare));
}

void PictureCutter::Feed(const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    if (m_fill == m_capacity || m_start >= kMoveAfter)
      MoveToFront();
    const std::size_t count = std::min(size, m_capacity - m_fill);
    std::memcpy(m_block.get() + m_fill, bytes, count);
    m_fill += count;
    bytes += count;
    size -= count;
    Scan(false);
    if (m_start == 0 && m_fill == m_capacity)
      Overflow();
  }
}

void PictureCutter::Stamp(std::int64_t pts) {
  const std::uint64_t position = m_base + m_fill;
  if (m_stampCount > 0 && m_stamps[m_stampCount - 1].position == position) {
    m_stamps[m_stampCount - 1].pts = pts; // no byte between them: the later one holds
    return;
  }
  if (m_stampCount == kPendingStamps) {
    std::move(m_stamps.begin() + 1, m_stamps.end(), m_stamps.begin());
    --m_stampCount;
  }
  m_stamps[m_stampCount++] = {position, pts};
}

void PictureCutter::Flush() {
  Scan(true);
  CutAt(m_fill);
  m_scan = 2;
}

// Reads every start code that has arrived with enough bytes behind it.
void PictureCutter::Scan(bool final) {
  while (m_scan < m_fill) {
    // Once the picture's body has begun, its slices tell nothing more: the
    // search passes over them, unless a sequence header's extensions may end
    // at one.
    const bool slicesMatter = !m_body || (m_sequenceBegin && !m_sequenceEnd);
    const std::size_t prefixEnd = slicesMatter ? codec::FindPrefixEnd(m_block.get(), m_fill, m_scan)
                                               : codec::FindHeaderPrefixEnd(m_block.get(), m_fill, m_scan);
    if (prefixEnd >= m_fill) {
      m_scan = std::max<std::size_t>(m_fill, 2);
      return;
    }
    const std::size_t code = prefixEnd + 1;
    if (code >= m_fill || (!final && code + kLookAhead > m_fill)) {
      m_scan = prefixEnd; // read it once its bytes are there
      return;
    }
    StartCode(prefixEnd + 1 - kPrefixBytes);
    m_scan = code + 1;
  }
}

void PictureCutter::StartCode(std::size_t prefix) {
  const std::uint8_t code = m_block[prefix + kPrefixBytes];
  // Most start codes are slices' and only mark the picture's body begun
  // (unless one ends a sequence header's extensions, below).
  if (IsSlice(code) && (!m_sequenceBegin || m_sequenceEnd)) {
    m_body = true;
    return;
  }
  const bool cuts = code == codec::kSequenceHeaderCode || code == codec::kGroupStartCode ||
                    (code == codec::kPictureStartCode && !m_firstField);
  if (cuts && m_body)
    CutAt(prefix);
  if (code != codec::kExtensionStartCode && m_sequenceBegin && !m_sequenceEnd)
    m_sequenceEnd = prefix;
  const std::uint8_t* body = m_block.get() + prefix + kPrefixBytes + 1;
  const std::size_t available = m_fill - (prefix + kPrefixBytes + 1);
  if (code == codec::kSequenceHeaderCode) {
    m_sequenceBegin = prefix;
    m_sequenceEnd.reset();
  } else if (code == codec::kGroupStartCode) {
    m_cut.groupOfPictures = codec::ParseGroupOfPicturesHeader(body, available);
    m_groupAt = prefix;
  } else if (code == codec::kPictureStartCode) {
    PictureStart(prefix);
  } else if (code == codec::kExtensionStartCode && m_picture) {
    if (const auto structure = codec::ParsePictureStructure(body, available); structure && IsField(*structure))
      m_firstField = !m_secondField;
  } else if (IsSlice(code)) {
    m_body = true;
  }
}

void PictureCutter::PictureStart(std::size_t prefix) {
  m_body = true;
  if (m_picture) { // the second field of the picture: a time stamp for it is the frame's already
    m_secondField = true;
    m_firstField = false;
    TakeStamp(m_base + prefix);
    return;
  }
  const std::uint8_t* body = m_block.get() + prefix + kPrefixBytes + 1;
  const auto header = codec::ParsePictureHeader(body, m_fill - (prefix + kPrefixBytes + 1));
  if (!header)
    return;
  m_picture = true;
  m_cut.header = *header;
  m_cut.pts = TakeStamp(m_base + prefix);
}

// Hands on the picture in front of prefix, if there is one, and begins the
// next at prefix.
void PictureCutter::CutAt(std::size_t prefix) {
  if (m_picture) {
    m_cut.bytes = {m_block.get() + m_start, prefix - m_start};
    m_cut.sequenceHeader = {};
    if (m_sequenceBegin)
      m_cut.sequenceHeader = {m_block.get() + *m_sequenceBegin, m_sequenceEnd.value_or(prefix) - *m_sequenceBegin};
    m_cut.afterLoss = m_lost;
    if (m_lost && m_lostInStream && m_groupAt && m_cut.groupOfPictures && !m_cut.groupOfPictures->closedGop)
      MarkBrokenLink(*m_groupAt);
    m_lostInStream = m_lostInStream && !m_lost;
    m_lost = false;
    m_listener.Cut(m_cut);
  }
  // The next picture's bytes stay where they are until the block is full.
  m_start = prefix;
  if (m_start == m_fill) {
    if (m_holder) // the picture just cut may be held: begin in the other block
      TakeSpare();
    m_base += m_fill;
    m_fill = m_start = 0;
  }
  m_body = m_picture = m_firstField = m_secondField = false;
  m_sequenceBegin.reset();
  m_sequenceEnd.reset();
  m_groupAt.reset();
  m_cut = {};
}

void PictureCutter::Lose() {
  Scan(true);
  m_cut.lostEnd = true;
  CutAt(m_fill);
  m_scan = 2;
  m_body = true;
  m_lost = true;
  m_lostInStream = true;
  m_stampCount = 0; // their pictures went with the bytes
}

// The block is full, or its front long passed: the picture being received
// goes to its front, so that the rest of it can follow.
void PictureCutter::MoveToFront() {
  if (m_start == 0)
    return;
  if (m_holder) {
    // Lending: to the front of the other block, so that the pictures cut in
    // this one stay where they are until the next move.
    TakeSpare();
    std::memcpy(m_block.get(), m_spare.get() + m_start, m_fill - m_start);
  } else {
    std::memmove(m_block.get(), m_block.get() + m_start, m_fill - m_start);
  }
  const auto moved = [this](std::optional<std::size_t>& at) {
    if (at)
      *at -= m_start;
  };
  moved(m_sequenceBegin);
  moved(m_sequenceEnd);
  moved(m_groupAt);
  m_scan -= m_start;
  m_base += m_start;
  m_fill -= m_start;
  m_start = 0;
}

// A picture larger than the block: its bytes are lost, and so is the rest of
// it up to the next header.
void PictureCutter::Overflow() {
  m_picture = false;
  CutAt(0);
  m_base += m_fill;
  m_fill = 0;
  m_scan = 2;
  m_body = true;
  m_lost = true;
  TakeStamp(m_base);
}

std::optional<std::int64_t> PictureCutter::TakeStamp(std::uint64_t position) {
  std::optional<std::int64_t> pts;
  std::size_t taken = 0;
  while (taken < m_stampCount && m_stamps[taken].position <= position)
    pts = m_stamps[taken++].pts;
  std::move(m_stamps.begin() + static_cast<std::ptrdiff_t>(taken),
            m_stamps.begin() + static_cast<std::ptrdiff_t>(m_stampCount), m_stamps.begin());
  m_stampCount -= taken;
  return pts;
}

} // namespace korvane::streams
