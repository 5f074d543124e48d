"""What a conversion keeps of a PVA recording, by the converter's rules, taken straight
from the PVA packets: the expectation the end-to-end checks hold the output against."""

from dataclasses import dataclass, field

import pva_format as pva

STAMP_SIZE = 4


@dataclass
class KeptStreams:
    recording_video: bytes          # every video payload byte of the recording, time stamps left out
    video_offset: int               # where in recording_video the kept video begins
    video: bytes                    # the video the output must carry
    audio: list[bytes] = field(default_factory=list)   # the audio PES packets the output must carry


def video_data(packet: pva.PvaPacket) -> bytes:
    return packet.payload[STAMP_SIZE:] if packet.has_pts else packet.payload


def recording_video(packets: list[pva.PvaPacket]) -> bytes:
    return b"".join(video_data(p) for p in packets if p.stream_id == pva.STREAM_VIDEO)


def audio_pes_start(payload: bytes) -> str | None:
    """'pts' or 'no-pts' for a payload that begins an audio PES header, None otherwise."""
    if len(payload) < 8 or payload[:3] != b"\x00\x00\x01" or payload[3] < 0xC0:
        return None
    if not payload[7] & 0x80:
        return "no-pts"
    return "pts" if len(payload) >= 14 else None


def kept_by_elementary_stream_run(packets: list[pva.PvaPacket]) -> KeptStreams:
    """Video from the first time-stamped video packet on, its pre-bytes included."""
    kept: list[bytes] = []
    at, offset = 0, None
    for packet in (p for p in packets if p.stream_id == pva.STREAM_VIDEO):
        data = video_data(packet)
        if packet.has_pts and len(packet.payload) >= STAMP_SIZE and offset is None:
            offset = at
        if offset is not None:
            kept.append(data)
        at += len(data)
    return KeptStreams(recording_video(packets), at if offset is None else offset, b"".join(kept))


def kept_by_program_stream_run(packets: list[pva.PvaPacket]) -> KeptStreams:
    """Nothing before the first audio PES packet with a PTS; then video from the first
    time-stamped video packet on, without its pre-bytes; audio PES packets whole, one that
    the recording leaves incomplete filled up with zero bytes."""
    kept: list[bytes] = []
    audio: list[tuple[int, bytearray]] = []
    at, offset = 0, None
    time_base = False
    for packet in packets:
        if packet.stream_id == pva.STREAM_AUDIO:
            time_base = take_audio(packet, audio, time_base)
            continue
        if packet.stream_id != pva.STREAM_VIDEO:
            continue
        data = video_data(packet)
        at += len(data)
        if not time_base or (packet.has_pts and len(packet.payload) < STAMP_SIZE + packet.pre_bytes):
            continue
        if offset is None and packet.has_pts:
            offset = at - len(data) + packet.pre_bytes
            data = data[packet.pre_bytes:]
        if offset is not None:
            kept.append(data)
    expected_audio = [bytes(received) + bytes(total - len(received)) for total, received in audio]
    return KeptStreams(recording_video(packets), at if offset is None else offset, b"".join(kept), expected_audio)


def take_audio(packet: pva.PvaPacket, audio: list[tuple[int, bytearray]], time_base: bool) -> bool:
    """Adds the packet's bytes to the audio PES packets; answers whether the time base is fixed."""
    payload = packet.payload
    if packet.has_pts:
        start = audio_pes_start(payload)
        if start is None or (start == "no-pts" and not time_base):
            return time_base
        total = 6 + ((payload[4] << 8) | payload[5])
        audio.append((total, bytearray(payload[:total])))
        return True
    if time_base and audio:
        total, received = audio[-1]
        received += payload[:total - len(received)]
    return time_base
