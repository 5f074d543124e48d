"""Where a decoder can start in an MPEG video elementary stream, and the pictures it shows from
there: the expectation that the container and demux outputs are held against."""

from dataclasses import dataclass

import mpeg_ps

EXTENSION_START = 0xB5
PICTURE_CODING_EXTENSION = 0x8
TYPE_I, TYPE_P, TYPE_B = 1, 2, 3


@dataclass
class Picture:
    data: bytes             # from the first header in front of it to the next picture's
    coding_type: int
    temporal_reference: int
    sequence_header: bool
    closed_gop: bool        # closed_gop set, broken_link clear
    gop: bool


def pictures(es: bytes) -> list[Picture]:
    """The pictures of the stream, each with the headers in front of it; bytes before the
    first header are no picture. Two field pictures make one picture."""
    starts = mpeg_ps.picture_data_starts(es)
    found: list[Picture] = []
    for begin, end in zip(starts, starts[1:] + [len(es)]):
        data = es[begin:end]
        codes = list(mpeg_ps.start_codes(data))
        at = next(a for a, code in codes if code == mpeg_ps.PICTURE_START)
        reference, coding_type = (data[at + 4] << 2) | (data[at + 5] >> 6), (data[at + 5] >> 3) & 7
        gop = next((a for a, code in codes if code == mpeg_ps.GROUP_START), None)
        closed = gop is not None and bool(data[gop + 7] & 0x40) and not data[gop + 7] & 0x20
        second_field = (found and found[-1].temporal_reference == reference and data[:4] == b"\x00\x00\x01\x00"
                        and is_field(found[-1].data))
        if second_field:
            found[-1].data += data
            continue
        found.append(Picture(data, coding_type, reference, data[3] == mpeg_ps.SEQUENCE_HEADER, closed, gop is not None))
    return found


def is_field(data: bytes) -> bool:
    for at, code in mpeg_ps.start_codes(data):
        if code == EXTENSION_START and data[at + 4] >> 4 == PICTURE_CODING_EXTENSION:
            return data[at + 6] & 3 != 3
    return False


def from_clean_start(stream: list[Picture]) -> list[Picture]:
    """From the first I-picture with a sequence header on, without the B-pictures of its open
    group that are shown before it."""
    start = next((i for i, p in enumerate(stream) if p.sequence_header and p.coding_type == TYPE_I), None)
    if start is None:
        return []
    first = stream[start]
    kept = [first]
    leading = not first.closed_gop
    for picture in stream[start + 1:]:
        if picture.coding_type != TYPE_B:
            leading = False
        shown_before = (picture.temporal_reference - first.temporal_reference) % 1024 >= 512
        if leading and shown_before:
            continue
        kept.append(picture)
    return kept
