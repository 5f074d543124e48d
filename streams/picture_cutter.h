#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "codec/video_header.h"

namespace korvane::streams {

// One picture as the cutter found it, before the clean start and the time
// stamps are worked out.
struct CutPicture {
  std::span<const std::uint8_t> bytes; // from the first header in front of the picture
  // The sequence header with its extensions, start codes included; empty when
  // the picture has none in front of it.
  std::span<const std::uint8_t> sequenceHeader;
  std::optional<codec::GroupOfPicturesHeader> groupOfPictures;
  codec::PictureHeader header;
  std::optional<std::int64_t> pts; // from the time stamp that applies to it
  bool afterLoss = false;          // bytes right before it were lost
  bool lostEnd = false;            // bytes at its end were lost (slices)
};

class CutPictureListener {
public:
  virtual ~CutPictureListener() = default;
  virtual void Cut(const CutPicture& picture) = 0;
};

// Holds on to the bytes of a cut picture, where the cutter lent them, past the
// next picture the cutter hands on (PictureCutter::LendTo).
class CutBytesHolder {
public:
  virtual ~CutBytesHolder() = default;
  // The bytes of region, where a picture handed on before lies, are
  // overwritten next.
  virtual void BeforeOverwrite(std::span<const std::uint8_t> region) = 0;

protected:
  CutBytesHolder() = default;
  CutBytesHolder(const CutBytesHolder&) = default;
  CutBytesHolder& operator=(const CutBytesHolder&) = default;
};

// Cuts an ISO/IEC 13818-2 video elementary stream, handed in pieces of any
// size, into its pictures: each begins at a sequence header, a group of
// pictures header or a picture header that follows a picture, and two field
// pictures make one. A time stamp applies to the first picture whose picture
// start code begins at or after the place in the stream where it arrived.
//
// The bytes of the picture being received are held in one block taken at
// construction, behind the pictures already cut (a cut moves no bytes: the
// picture being received goes to the block's front when the block is full or
// after some pictures); a picture that outgrows the block is lost, and the listener hears of
// the loss with the next picture. Bytes in front of the first header are no
// picture and are passed over.
class PictureCutter {
public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{4} * 1024 * 1024;

  explicit PictureCutter(CutPictureListener& listener, std::size_t capacity = kDefaultCapacity);

  void Feed(const std::uint8_t* bytes, std::size_t size);
  // A time stamp for what is fed next.
  void Stamp(std::int64_t pts);
  // The stream has ended: the last picture is cut.
  void Flush();
  // Bytes of the stream are missing before what is fed next. The picture
  // being received is cut as it is (it lost slices; decoders conceal them);
  // what follows up to the next header belongs to a picture whose header was
  // lost and goes; the next picture comes afterLoss, and a group of pictures
  // header in front of it gets broken_link, unless it is a closed_gop.
  void Lose();

  // From here on the bytes of each picture handed on stay where they are at
  // least until the next picture has been handed on (the picture being
  // received moves to the front of the other of two blocks, not of the one it
  // is in), and holder is told before they are overwritten: a listener down
  // the line that holds a picture longer copies it only then, if at all.
  void LendTo(CutBytesHolder& holder);
  // Whether bytes lie where the cutter lends pictures (LendTo).
  bool Lends(const std::uint8_t* bytes) const;

private:
  struct PendingStamp {
    std::uint64_t position = 0; // in the stream
    std::int64_t pts = 0;
  };
  static constexpr std::size_t kPendingStamps = 8;
  // Bytes that must stand behind a start code before it is read.
  static constexpr std::size_t kLookAhead = 8;

  void Scan(bool final);
  void StartCode(std::size_t prefix);
  void PictureStart(std::size_t prefix);
  void Extension(std::size_t prefix);
  void CutAt(std::size_t prefix);
  void MoveToFront();
  void TakeSpare();
  void Overflow();
  void MarkBrokenLink(std::size_t prefix);
  std::optional<std::int64_t> TakeStamp(std::uint64_t position);

  CutPictureListener& m_listener;
  std::size_t m_capacity;
  std::unique_ptr<std::uint8_t[]> m_block;
  std::unique_ptr<std::uint8_t[]> m_spare; // the other block, once lent (LendTo)
  CutBytesHolder* m_holder = nullptr;
  std::size_t m_start = 0; // where the picture being received begins
  std::size_t m_fill = 0;
  std::size_t m_scan = 2;   // where the search for the next prefix end goes on
  std::uint64_t m_base = 0; // position in the stream of m_block[0]
  bool m_lost = false;
  bool m_lostInStream = false; // the loss was the stream's (Lose), not the block's

  // The picture being received, its positions in m_block.
  bool m_body = false;        // a picture or slice has begun: the next header cuts
  bool m_picture = false;     // its picture header has been read
  bool m_firstField = false;  // it is the first of two field pictures
  bool m_secondField = false; // the second has begun
  std::optional<std::size_t> m_sequenceBegin;
  std::optional<std::size_t> m_sequenceEnd;
  std::optional<std::size_t> m_groupAt; // its group_of_pictures_header
  CutPicture m_cut;

  std::array<PendingStamp, kPendingStamps> m_stamps{};
  std::size_t m_stampCount = 0;
};

} // namespace korvane::streams
