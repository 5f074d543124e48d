"""The PVA packet layout: an 8-byte header (41 56, streamId, counter, 0x55, flags,
big-endian payloadLength) followed by the payload; a strict reader, and a model of a reader that
steps over damage (read_resyncing)."""

from dataclasses import dataclass, field

SYNC = b"AV"
STREAM_VIDEO = 1
STREAM_AUDIO = 2
FLAG_PTS = 0x10
PRE_BYTES_MASK = 0x03
HEADER_SIZE = 8
MAX_PAYLOAD = 6136
RESERVED_BYTE = 0x55
RESERVED_FLAGS = 0xEC   # flag bits 2, 3, 5, 6 and 7: no recorder sets them


def packet_bytes(stream_id: int, counter: int, flags: int, payload: bytes) -> bytes:
    if len(payload) > MAX_PAYLOAD:
        raise ValueError(f"payload of {len(payload)} bytes exceeds {MAX_PAYLOAD}")
    return SYNC + bytes([stream_id, counter & 0xFF, RESERVED_BYTE, flags,
                         len(payload) >> 8, len(payload) & 0xFF]) + payload


@dataclass
class PvaPacket:
    offset: int
    stream_id: int
    flags: int
    payload: bytes

    @property
    def has_pts(self) -> bool:
        return bool(self.flags & FLAG_PTS)

    @property
    def pre_bytes(self) -> int:
        """Pre-bytes count of a video packet with a time stamp, else 0."""
        return self.flags & PRE_BYTES_MASK if self.has_pts else 0

    @property
    def stamp(self) -> int:
        return int.from_bytes(self.payload[:4], "big")


def read_packets(data: bytes) -> list[PvaPacket]:
    """The packets as a reader takes them: a header fragment at the end is ignored and a
    payload cut short by the end of the file is taken as far as it goes."""
    packets = []
    at = 0
    while at + HEADER_SIZE <= len(data):
        if data[at:at + 2] != SYNC:
            raise ValueError(f"no PVA sync at offset {at}")
        length = (data[at + 6] << 8) | data[at + 7]
        payload = data[at + HEADER_SIZE:at + HEADER_SIZE + length]
        packets.append(PvaPacket(at, data[at + 2], data[at + 5], payload))
        at += HEADER_SIZE + length
    return packets


def valid_header(data: bytes, at: int) -> bool:
    """A header a reader can trust: sync, a stream id of 1 or 2, no reserved flag bit set and a
    payloadLength a packet may have."""
    if at < 0 or at + HEADER_SIZE > len(data) or data[at:at + 2] != SYNC:
        return False
    length = (data[at + 6] << 8) | data[at + 7]
    return data[at + 2] in (STREAM_VIDEO, STREAM_AUDIO) and not data[at + 5] & RESERVED_FLAGS and length <= MAX_PAYLOAD


def _next_in_step(data: bytes, at: int) -> bool:
    """The packet at at ends where the file ends or where another valid header begins."""
    following = at + HEADER_SIZE + ((data[at + 6] << 8) | data[at + 7])
    return following == len(data) or valid_header(data, following)


@dataclass
class ResyncedRead:
    packets: list[tuple[int, int]] = field(default_factory=list)   # (offset, payloadLength) as delivered
    skipped: list[tuple[int, int]] = field(default_factory=list)   # (offset, length) of bytes stepped over


def read_resyncing(data: bytes) -> ResyncedRead:
    """What a reader that steps over damage delivers: it trusts a valid header where the packet
    before ends (and at the start); anywhere else it searches on for a valid header followed by
    another (or by the end of the file), and steps over the bytes between. A packet whose
    payload the file cuts short is delivered as far as it goes."""
    read = ResyncedRead()
    at = 0
    while at + HEADER_SIZE <= len(data):
        if valid_header(data, at):
            length = (data[at + 6] << 8) | data[at + 7]
            read.packets.append((at, min(length, len(data) - at - HEADER_SIZE)))
            at += HEADER_SIZE + length
            continue
        found = data.find(SYNC, at + 1)
        while found >= 0 and not (valid_header(data, found) and _next_in_step(data, found)):
            found = data.find(SYNC, found + 1)
        found = len(data) if found < 0 else found
        read.skipped.append((at, found - at))
        at = found
    if at < len(data):
        read.skipped.append((at, len(data) - at))
    return read
