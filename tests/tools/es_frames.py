"""Pictures of an MPEG video elementary stream and frames of an MPEG audio stream, each with a
content key that finds it again after Korvane has copied it into any output.

Takes bytes, returns lists of dataclasses; standard library only.

- video_pictures(es): every picture, from its picture_start_code (00 00 01 00) to the next
  picture, group of pictures or sequence header or sequence_end_code, with its coding type,
  temporal_reference, the headers in front of it and a key: a hash of the picture's own bytes,
  trailing zero stuffing left out. The headers in front are not part of the key, since a
  converter may repeat or drop sequence headers and set closed_gop or broken_link.
  Each slice of 64 bytes or more has a key of its own, to find a picture that lost some of its
  slices.
- display_ranks(pictures): the order in which a player shows them, from the groups of pictures
  and temporal_reference alone (what a player of a bare elementary stream has).
- audio_frames(es): every MPEG audio frame (ISO/IEC 11172-3, 13818-3: layers I to III) with its
  header fields, duration and a key over its coded bytes; a damaged stretch is stepped over and
  counted.

Example: python3 es_frames.py stream.m2v   (prints the pictures, one line each)
"""

from __future__ import annotations

import hashlib
import sys
from dataclasses import dataclass, field
from fractions import Fraction

START_CODE_PREFIX = b"\x00\x00\x01"
PICTURE_START = 0x00
SLICE_FIRST, SLICE_LAST = 0x01, 0xAF
SEQUENCE_HEADER = 0xB3
EXTENSION_START = 0xB5
SEQUENCE_END = 0xB7
GROUP_START = 0xB8
PICTURE_CODING_EXTENSION = 0x8
FRAME_PICTURE = 3
# What ends a picture's own bytes: the next picture, or headers that belong to the next picture.
PICTURE_END_CODES = (PICTURE_START, SEQUENCE_HEADER, GROUP_START, SEQUENCE_END)
CODING_TYPES = {1: "I", 2: "P", 3: "B", 4: "D"}
# frame_rate_code of the sequence header (ISO/IEC 13818-2, table 6-4)
FRAME_RATES = {1: Fraction(24000, 1001), 2: Fraction(24), 3: Fraction(25), 4: Fraction(30000, 1001),
               5: Fraction(30), 6: Fraction(50), 7: Fraction(60000, 1001), 8: Fraction(60)}
KEY_DIGITS = 16
SLICE_KEY_DIGITS = 12
SLICE_CONTENT_BYTES = 64


def content_key(data: bytes, digits: int = KEY_DIGITS) -> str:
    """A hash of the coded bytes; zero stuffing in front of the next start code is not content."""
    return hashlib.md5(data.rstrip(b"\x00")).hexdigest()[:digits]


def start_codes(es: bytes, begin: int = 0, end: int | None = None):
    """(position, code) of every start code in es[begin:end]."""
    end = len(es) if end is None else end
    at = es.find(START_CODE_PREFIX, begin, end)
    while 0 <= at and at + 3 < end:
        yield at, es[at + 3]
        at = es.find(START_CODE_PREFIX, at + 3, end)


@dataclass
class Picture:
    start: int                  # offset of its picture_start_code
    end: int                    # offset after its last byte
    headers_start: int          # offset of the first header in front of it (== start if none)
    coding_type: str            # "I", "P", "B" (or "?" when the header is cut short)
    temporal_reference: int
    key: str
    slice_keys: list[str] = field(default_factory=list)
    sequence_header: bool = False       # a sequence header in front of it
    gop: bool = False                   # a group of pictures header in front of it
    closed_gop: bool = False
    broken_link: bool = False
    picture_structure: int = FRAME_PICTURE
    frame_rate: Fraction | None = None  # from the latest sequence header

    @property
    def is_field(self) -> bool:
        return self.picture_structure != FRAME_PICTURE


def _picture_header(es: bytes, at: int, end: int) -> tuple[int, str]:
    if at + 6 > end:
        return 0, "?"
    reference = (es[at + 4] << 2) | (es[at + 5] >> 6)
    return reference, CODING_TYPES.get((es[at + 5] >> 3) & 7, "?")


def _picture_structure(es: bytes, codes: list[tuple[int, int]], end: int) -> int:
    for at, code in codes:
        if code == EXTENSION_START and at + 7 <= end and es[at + 4] >> 4 == PICTURE_CODING_EXTENSION:
            return es[at + 6] & 3
    return FRAME_PICTURE


def _slice_keys(es: bytes, codes: list[tuple[int, int]], end: int) -> list[str]:
    """Keys of the slices that carry content: a short slice (macroblocks skipped, or coded without
    residual) is alike in many pictures, and in pictures that mending makes."""
    slices = [at for at, code in codes if SLICE_FIRST <= code <= SLICE_LAST]
    return [content_key(es[a:b], SLICE_KEY_DIGITS) for a, b in zip(slices, slices[1:] + [end])
            if len(es[a:b].rstrip(b"\x00")) >= SLICE_CONTENT_BYTES]


def video_pictures(es: bytes) -> list[Picture]:
    """The pictures of a video elementary stream, in coded order. Bytes before the first
    header or picture, and headers after the last picture, belong to no picture."""
    codes = list(start_codes(es))
    pictures: list[Picture] = []
    headers_start: int | None = None
    front: dict[str, bool] = {}
    frame_rate: Fraction | None = None
    for i, (at, code) in enumerate(codes):
        if code == SEQUENCE_HEADER:
            if at + 8 <= len(es):
                frame_rate = FRAME_RATES.get(es[at + 7] & 0x0F, frame_rate)
            front["sequence_header"] = True
        elif code == GROUP_START:
            front["gop"] = True
            if at + 8 <= len(es):
                front["closed_gop"] = bool(es[at + 7] & 0x40)
                front["broken_link"] = bool(es[at + 7] & 0x20)
        if code in (SEQUENCE_HEADER, GROUP_START, SEQUENCE_END) and headers_start is None:
            headers_start = at
        if code != PICTURE_START:
            continue
        end = next((a for a, c in codes[i + 1:] if c in PICTURE_END_CODES), len(es))
        inside = [(a, c) for a, c in codes[i + 1:] if a < end]
        reference, coding_type = _picture_header(es, at, end)
        pictures.append(Picture(at, end, at if headers_start is None else headers_start, coding_type, reference,
                                content_key(es[at:end]), _slice_keys(es, inside, end),
                                picture_structure=_picture_structure(es, inside, end), frame_rate=frame_rate,
                                **front))
        headers_start, front = None, {}
    return pictures


def display_ranks(pictures: list[Picture]) -> list[int]:
    """Each picture's place in display order, counted from 0, as a player of the bare stream
    finds it: groups of pictures follow each other, and within a group temporal_reference
    orders the pictures. The two fields of a frame share one place. Pictures before the first
    group of pictures header form a group of their own."""
    group = 0
    order: list[tuple[int, int, int]] = []     # (group, temporal_reference, coded index)
    previous: Picture | None = None
    for index, picture in enumerate(pictures):
        if picture.gop and index > 0:
            group += 1
        second_field = (previous is not None and picture.is_field and previous.is_field and not picture.gop
                        and previous.temporal_reference == picture.temporal_reference)
        order.append((group, picture.temporal_reference, index if not second_field else order[-1][2]))
        previous = picture
    places = sorted(set(order))
    rank_of = {entry: rank for rank, entry in enumerate(places)}
    return [rank_of[entry] for entry in order]


def unit_stamps(starts: list[int], stamped: list[tuple[int, int, object]]) -> dict[int, object]:
    """Which access unit each time stamp belongs to: a PES packet's (or a container packet's)
    time stamp belongs to the first unit that begins in it. starts: where each unit begins
    in the stream, rising; stamped: (begin, end, stamp) of each packet that carries one.
    Answers {unit index: stamp}."""
    found: dict[int, object] = {}
    i = 0
    for begin, end, stamp in stamped:
        while i < len(starts) and starts[i] < begin:
            i += 1
        if i < len(starts) and starts[i] < end:
            found[i] = stamp
    return found


# MPEG audio (ISO/IEC 11172-3 and 13818-3).
MPEG1, MPEG2, MPEG25 = 3, 2, 0
LAYER_1, LAYER_2, LAYER_3 = 3, 2, 1
BIT_RATES_KBPS = {
    (MPEG1, LAYER_1): (0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448),
    (MPEG1, LAYER_2): (0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384),
    (MPEG1, LAYER_3): (0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320),
    (MPEG2, LAYER_1): (0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256),
    (MPEG2, LAYER_2): (0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160),
}
SAMPLE_RATES = {MPEG1: (44100, 48000, 32000), MPEG2: (22050, 24000, 16000), MPEG25: (11025, 12000, 8000)}
AUDIO_HEADER_SIZE = 4


@dataclass(frozen=True)
class AudioHeader:
    version: int            # ID bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    layer: int              # layer bits: 3 layer I, 2 layer II, 1 layer III
    protection: bool        # a CRC follows the header (protection_bit 0)
    bit_rate: int           # bits per second
    sample_rate: int
    padding: bool
    mode: int

    @property
    def samples(self) -> int:
        if self.layer == LAYER_1:
            return 384
        return 576 if self.layer == LAYER_3 and self.version != MPEG1 else 1152

    @property
    def length(self) -> int:
        if self.layer == LAYER_1:
            return (12 * self.bit_rate // self.sample_rate + self.padding) * 4
        return self.samples // 8 * self.bit_rate // self.sample_rate + self.padding

    @property
    def duration(self) -> Fraction:
        return Fraction(self.samples, self.sample_rate)

    def same_format(self, other: AudioHeader) -> bool:
        return (self.version, self.layer, self.sample_rate) == (other.version, other.layer, other.sample_rate)


def audio_header(data: bytes, at: int = 0) -> AudioHeader | None:
    """The frame header at data[at], or None where there is none (free format included)."""
    if at + AUDIO_HEADER_SIZE > len(data) or data[at] != 0xFF or data[at + 1] & 0xE0 != 0xE0:
        return None
    b1, b2, b3 = data[at + 1], data[at + 2], data[at + 3]
    version, layer = (b1 >> 3) & 3, (b1 >> 1) & 3
    rate_index, frequency = b2 >> 4, (b2 >> 2) & 3
    if version == 1 or layer == 0 or rate_index in (0, 15) or frequency == 3:
        return None
    table = BIT_RATES_KBPS[(MPEG1 if version == MPEG1 else MPEG2, layer if version == MPEG1 or layer == LAYER_1
                            else LAYER_2)]
    return AudioHeader(version, layer, not b1 & 1, table[rate_index] * 1000, SAMPLE_RATES[version][frequency],
                       bool(b2 & 2), b3 >> 6)


@dataclass
class AudioFrame:
    start: int
    end: int
    header: AudioHeader
    key: str

    @property
    def duration(self) -> Fraction:
        return self.header.duration


@dataclass
class AudioStream:
    frames: list[AudioFrame]
    skipped: list[tuple[int, int]]      # (offset, length) of bytes that are no whole frame


def _followed(es: bytes, at: int, header: AudioHeader) -> bool:
    """The frame at at ends where the stream ends or where a frame of its format begins."""
    end = at + header.length
    following = audio_header(es, end)
    return end == len(es) or (following is not None and following.same_format(header))


def _chain_inside(es: bytes, at: int, end: int) -> int | None:
    """Where, between at and end, a frame begins that another follows: the frame at at was cut
    short by a gap and the stream goes on there."""
    for inner in range(at + 1, min(end, len(es))):
        header = audio_header(es, inner)
        if header is not None and inner + header.length <= len(es) and _followed(es, inner, header):
            return inner
    return None


def audio_frames(es: bytes) -> AudioStream:
    """The frames of an MPEG audio stream. A frame counts where its header is valid and it fits;
    one that no next header follows counts only if no pair of frames begins inside it (then it
    was cut short by a gap, and the stream goes on there). Out of step (at the start, after a
    frame no header follows), a frame counts only where the next header follows it, so that a
    stray FF Fx in the data does not count as a frame."""
    frames: list[AudioFrame] = []
    skipped: list[tuple[int, int]] = []
    at, in_step, skip_from = 0, False, None
    while at < len(es):
        header = audio_header(es, at)
        fits = header is not None and at + header.length <= len(es)
        followed = fits and _followed(es, at, header)
        resumes = _chain_inside(es, at, at + header.length) if fits and in_step and not followed else None
        if not fits or (not in_step and not followed) or resumes is not None:
            skip_from = at if skip_from is None else skip_from
            at, in_step = (resumes if resumes is not None else at + 1), False
            continue
        if skip_from is not None:
            skipped.append((skip_from, at - skip_from))
            skip_from = None
        end = at + header.length
        frames.append(AudioFrame(at, end, header, content_key(es[at:end])))
        at, in_step = end, followed
    if skip_from is not None:
        skipped.append((skip_from, len(es) - skip_from))
    return AudioStream(frames, skipped)


def main() -> int:
    es = open(sys.argv[1], "rb").read()
    pictures = video_pictures(es)
    for picture, rank in zip(pictures, display_ranks(pictures)):
        print(f"{picture.start:10d} {picture.coding_type} tr={picture.temporal_reference:4d} shown {rank:5d} "
              f"{picture.key}{' gop' if picture.gop else ''}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
