"""Reading MPEG-2 program streams and MPEG video elementary streams (ISO/IEC 13818-1/-2).

Shared by the PVA writer and the conversion checks; standard library only.
"""

from dataclasses import dataclass, field

PTS_MODULUS = 1 << 33
START_CODE_PREFIX = b"\x00\x00\x01"
PACK_START = 0xBA
SYSTEM_HEADER = 0xBB
PROGRAM_END = 0xB9
PADDING_STREAM = 0xBE
PRIVATE_STREAM_2 = 0xBF
VIDEO_STREAM = 0xE0
AUDIO_STREAM = 0xC0

# Start codes of an MPEG video elementary stream that matter here.
PICTURE_START = 0x00
SEQUENCE_HEADER = 0xB3
GROUP_START = 0xB8


class StreamError(ValueError):
    pass


def read_timestamp(b: bytes) -> int:
    """The 33-bit value of a 5-byte PTS/DTS field (marker bits skipped)."""
    return (((b[0] >> 1) & 0x07) << 30) | (b[1] << 22) | ((b[2] >> 1) << 15) | (b[3] << 7) | (b[4] >> 1)


def write_timestamp(prefix_nibble: int, value: int) -> bytes:
    """A 5-byte PTS/DTS field: the 4-bit prefix, value modulo 2^33, marker bits set."""
    value %= PTS_MODULUS
    return bytes([
        (prefix_nibble << 4) | (((value >> 30) & 0x07) << 1) | 1,
        (value >> 22) & 0xFF,
        (((value >> 15) & 0x7F) << 1) | 1,
        (value >> 7) & 0xFF,
        ((value & 0x7F) << 1) | 1,
    ])


def continuous(stamps: list[int]) -> list[int]:
    """Time stamps made continuous across each wrap of the 33-bit clock: each is taken as the
    value nearest the one before (in coded order a B-picture's PTS may lie before the wrap
    while the anchor's before it lies after)."""
    result: list[int] = []
    for stamp in stamps:
        if not result:
            result.append(stamp)
            continue
        step = (stamp - result[-1]) % PTS_MODULUS
        result.append(result[-1] + (step - PTS_MODULUS if step > PTS_MODULUS // 2 else step))
    return result


@dataclass
class PesPacket:
    stream_id: int
    raw: bytes            # the whole PES packet, start code to last payload byte
    header_length: int    # bytes in front of the payload: 9 + PES_header_data_length
    pts: int | None
    dts: int | None

    @property
    def payload(self) -> bytes:
        return self.raw[self.header_length:]

    @property
    def pts_field(self) -> slice:
        """Where the PTS lies in raw (MPEG-2 PES header)."""
        return slice(9, 14)


@dataclass
class Pack:
    offset: int
    scr_base: int
    program_mux_rate: int
    has_system_header: bool = False
    pes: list[PesPacket] = field(default_factory=list)


@dataclass
class ProgramStream:
    packs: list[Pack]
    ends_with_end_code: bool
    bytes_after_end_code: int

    def pes_packets(self, stream_id: int | None = None) -> list[PesPacket]:
        return [p for pack in self.packs for p in pack.pes if stream_id is None or p.stream_id == stream_id]

    def elementary_stream(self, stream_id: int) -> bytes:
        return b"".join(p.payload for p in self.pes_packets(stream_id))


def parse_pes(raw: bytes) -> PesPacket:
    stream_id = raw[3]
    if len(raw) < 9 or raw[6] >> 6 != 0b10:
        raise StreamError(f"PES packet of stream 0x{stream_id:02X} has no MPEG-2 header")
    pts_dts_flags = raw[7] >> 6
    header_length = 9 + raw[8]
    if header_length > len(raw):
        raise StreamError("PES_header_data_length runs past the packet")
    pts = read_timestamp(raw[9:14]) if pts_dts_flags & 0b10 else None
    dts = read_timestamp(raw[14:19]) if pts_dts_flags == 0b11 else None
    return PesPacket(stream_id, raw, header_length, pts, dts)


def _pack_header(data: bytes, at: int) -> tuple[Pack, int]:
    if len(data) < at + 14 or data[at + 4] >> 6 != 0b01:
        raise StreamError(f"pack header at {at} is not an MPEG-2 pack header")
    b = data[at + 4:at + 10]
    scr_base = (((b[0] >> 3) & 0x07) << 30) | ((b[0] & 0x03) << 28) | (b[1] << 20) \
        | ((b[2] >> 3) << 15) | ((b[2] & 0x03) << 13) | (b[3] << 5) | (b[4] >> 3)
    mux_rate = (data[at + 10] << 14) | (data[at + 11] << 6) | (data[at + 12] >> 2)
    stuffing = data[at + 13] & 0x07
    return Pack(at, scr_base, mux_rate), 14 + stuffing


def read_program_stream(data: bytes) -> ProgramStream:
    """Walks packs and PES packets strictly: any byte out of place raises StreamError."""
    packs: list[Pack] = []
    at = 0
    while at < len(data):
        if data[at:at + 3] != START_CODE_PREFIX or at + 4 > len(data):
            raise StreamError(f"no start code at offset {at}")
        code = data[at + 3]
        if code == PROGRAM_END:
            return ProgramStream(packs, True, len(data) - at - 4)
        if code == PACK_START:
            pack, size = _pack_header(data, at)
            packs.append(pack)
            at += size
            continue
        if at + 6 > len(data):
            raise StreamError(f"truncated packet header at offset {at}")
        size = 6 + ((data[at + 4] << 8) | data[at + 5])
        if at + size > len(data):
            raise StreamError(f"packet at offset {at} runs past the end")
        if not packs:
            raise StreamError(f"packet at offset {at} before the first pack header")
        if code == SYSTEM_HEADER:
            packs[-1].has_system_header = True
        elif code not in (PADDING_STREAM, PRIVATE_STREAM_2):
            if code < AUDIO_STREAM:
                raise StreamError(f"unexpected stream 0x{code:02X} at offset {at}")
            packs[-1].pes.append(parse_pes(data[at:at + size]))
        at += size
    return ProgramStream(packs, False, 0)


def start_codes(es: bytes):
    """(position, code) of every start code in a video elementary stream."""
    at = es.find(START_CODE_PREFIX)
    while 0 <= at and at + 3 < len(es):
        yield at, es[at + 3]
        at = es.find(START_CODE_PREFIX, at + 3)


def picture_data_starts(es: bytes) -> list[int]:
    """Where each picture's data begins: its sequence header, else its GOP header, else its picture header."""
    starts: list[int] = []
    opened = None
    for at, code in start_codes(es):
        if code in (SEQUENCE_HEADER, GROUP_START, PICTURE_START) and opened is None:
            opened = at
        if code == PICTURE_START:
            starts.append(opened)
            opened = None
    return starts


def first_sequence_header(es: bytes) -> int | None:
    for at, code in start_codes(es):
        if code == SEQUENCE_HEADER:
            return at
    return None


@dataclass
class SourceRecording:
    """What an ffmpeg-made program stream holds: the video elementary stream with the
    PTS of every picture that begins in a PES packet carrying one, and the audio PES packets."""
    video_es: bytes
    picture_pts: dict[int, int]     # video ES offset where the picture's data begins -> PTS
    audio: list[PesPacket]
    video_pes_spans: list[tuple[int, int]]   # ES range of each video PES packet, in mux order
    mux_order: list[tuple[int, int]]         # (stream_id, index within its stream) in file order


def read_source(data: bytes) -> SourceRecording:
    ps = read_program_stream(data)
    es_parts: list[bytes] = []
    spans: list[tuple[int, int]] = []
    stamped: list[tuple[int, int, int]] = []   # (begin, end, pts) of video PES packets with a PTS
    audio: list[PesPacket] = []
    order: list[tuple[int, int]] = []
    es_length = 0
    for pes in ps.pes_packets():
        if pes.stream_id == VIDEO_STREAM:
            begin, es_length = es_length, es_length + len(pes.payload)
            es_parts.append(pes.payload)
            order.append((VIDEO_STREAM, len(spans)))
            spans.append((begin, es_length))
            if pes.pts is not None:
                stamped.append((begin, es_length, pes.pts))
        elif pes.stream_id == AUDIO_STREAM:
            order.append((AUDIO_STREAM, len(audio)))
            audio.append(pes)
    es = b"".join(es_parts)
    return SourceRecording(es, _assign_picture_pts(es, stamped), audio, spans, order)


def _assign_picture_pts(es: bytes, stamped: list[tuple[int, int, int]]) -> dict[int, int]:
    # A PES packet's PTS belongs to the first picture whose data begins inside that packet.
    starts = picture_data_starts(es)
    result: dict[int, int] = {}
    i = 0
    for begin, end, pts in stamped:
        while i < len(starts) and starts[i] < begin:
            i += 1
        if i == len(starts) or starts[i] >= end:
            raise StreamError(f"video PES packet at ES {begin} has a PTS but no picture begins in it")
        result[starts[i]] = pts
    return result
