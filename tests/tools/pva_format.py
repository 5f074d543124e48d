"""The PVA packet layout: an 8-byte header (41 56, streamId, counter, 0x55, flags,
big-endian payloadLength) followed by the payload."""

from dataclasses import dataclass

SYNC = b"AV"
STREAM_VIDEO = 1
STREAM_AUDIO = 2
FLAG_PTS = 0x10
PRE_BYTES_MASK = 0x03
HEADER_SIZE = 8
MAX_PAYLOAD = 6136
RESERVED_BYTE = 0x55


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
