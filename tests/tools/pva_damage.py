"""Damage put into a PVA recording on purpose, and the account of it: what a reader of the
recording must find. Works on the packets as the writer made them, each knowing which audio PES
packet it carries a piece of.

- lost audio pieces: the last piece of chosen audio PES packets is left out (each such PES
  packet stays incomplete);
- surplus audio bytes: bytes added behind the last piece of one audio PES packet;
- a time-stamp gap: from a point on, every time stamp of both streams moved on by some seconds;
- a broken sync, or a payloadLength larger than a packet may hold, at a known byte;
- a recording cut short (pva_writer's --cut).
"""

from __future__ import annotations

import argparse
from dataclasses import dataclass, field

import mpeg_ps
import pva_format as pva

LARGEST_PAYLOAD_LENGTH = 0xFFFF  # far above what a packet may hold
STAMP_MODULUS = 1 << 32
PES_HEADER_WITH_PTS = 14  # what a reader needs of a PES header to take it


@dataclass
class Carried:
    """One packet as the writer made it: its 8 header bytes, its payload and, for audio, which
    PES packet (numbered in file order) it carries which piece of. span is the stretch of the
    source's elementary stream (video, or audio PES payloads) that the payload carries, from
    its payload byte es_skip on (the bytes before are a time stamp or PES header).
    declared_length, when set, is the payloadLength its header tells instead of the true one."""
    header: bytes
    payload: bytes
    pes: int | None = None
    piece: int = 0
    pieces: int = 1
    has_pes_pts: bool = False
    dropped: bool = False
    span: tuple[int, int] = (0, 0)
    es_skip: int = 0
    declared_length: int | None = None

    @property
    def stream_id(self) -> int:
        return self.header[2]

    @property
    def has_pts(self) -> bool:
        return bool(self.header[5] & pva.FLAG_PTS)

    def bytes(self) -> bytes:
        size = len(self.payload) if self.declared_length is None else self.declared_length
        return self.header[:6] + bytes([size >> 8, size & 0xFF]) + self.payload


@dataclass
class Account:
    """What was put in, under the names of korvane-cli's report."""
    format_error_at: int | None = None
    truncated_tail_bytes: int = 0
    oversized_packets: int = 0
    incomplete_audio_pes: int = 0
    surplus_audio_bytes: int = 0
    gaps: list[dict] = field(default_factory=list)


def add_arguments(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("--lose-audio-pieces", type=int, default=0,
                        help="leave out the last piece of this many audio PES packets (needs --split-audio)")
    parser.add_argument("--surplus-audio", type=int, default=0,
                        help="add this many bytes behind the last piece of one audio PES packet")
    parser.add_argument("--gap-at", type=float, help="move every time stamp on from this fraction of the packets on")
    parser.add_argument("--gap-seconds", type=float, default=10.0, help="by this many seconds (negative: back)")
    parser.add_argument("--bad-sync-at", type=float, help="break the sync bytes of the packet at this fraction")
    parser.add_argument("--oversized-at", type=float,
                        help="give the packet at this fraction a payloadLength no packet may have")
    parser.add_argument("--damage-log", help="write the account of the damage put in, as JSON")


def audio_pes_with_pieces(packets: list[Carried], pieces: int) -> list[int]:
    return sorted({p.pes for p in packets if p.pes is not None and p.pieces >= pieces})


def spread(candidates: list[int], count: int) -> list[int]:
    """count of the candidates, evenly over them, away from both ends."""
    if count > len(candidates) - 2:
        raise SystemExit(f"only {len(candidates)} audio PES packets to damage, {count} asked")
    step = len(candidates) / (count + 1)
    return [candidates[round(step * (i + 1))] for i in range(count)]


def lose_audio_pieces(packets: list[Carried], count: int) -> None:
    for pes in spread(audio_pes_with_pieces(packets, 2), count):
        last = max((p for p in packets if p.pes == pes), key=lambda p: p.piece)
        last.dropped = True


def add_surplus_audio(packets: list[Carried], count: int) -> int:
    """Answers the packet that carries the surplus."""
    pes = spread(audio_pes_with_pieces(packets, 1), 1)[0]
    last = max((p for p in packets if p.pes == pes), key=lambda p: p.piece)
    if len(last.payload) + count > pva.MAX_PAYLOAD:
        raise SystemExit(f"no room for {count} more bytes in an audio packet")
    last.payload += bytes((0x55 + i) & 0xFF for i in range(count))
    return packets.index(last)


def move_time_stamps(packets: list[Carried], first: int, ticks: int) -> list[int]:
    """Moves every time stamp from packet first on; answers the packets where each stream's
    first moved time stamp stands."""
    seen: dict[int, int] = {}
    for index in range(first, len(packets)):
        packet = packets[index]
        if not packet.has_pts or packet.dropped:
            continue
        payload = bytearray(packet.payload)
        if packet.stream_id == pva.STREAM_VIDEO:
            stamp = (int.from_bytes(payload[:4], "big") + ticks) % STAMP_MODULUS
            payload[:4] = stamp.to_bytes(4, "big")
        elif packet.stream_id == pva.STREAM_AUDIO and packet.has_pes_pts:
            field_ = payload[9:14]
            payload[9:14] = mpeg_ps.write_timestamp(field_[0] >> 4, mpeg_ps.read_timestamp(field_) + ticks)
        else:
            continue
        packet.payload = bytes(payload)
        seen.setdefault(packet.stream_id, index)
    return sorted(seen.values())


def serialize(packets: list[Carried]) -> tuple[bytes, list[int]]:
    out = bytearray()
    offsets = []
    for packet in packets:
        offsets.append(len(out))
        if not packet.dropped:
            out += packet.bytes()
    return bytes(out), offsets


def packet_at(recording: bytes, fraction: float) -> int:
    return next(p.offset for p in pva.read_packets(recording) if p.offset >= fraction * len(recording))


def incomplete_audio_pes(packets: list[Carried], offsets: list[int], read_end: int) -> int:
    """Audio PES packets, from the first with a PTS on, whose first piece was read and some
    other byte was not: a piece lost, or beyond where reading ends."""
    first_with_pts = min((p.pes for p in packets if p.has_pes_pts), default=None)
    whole: dict[int, bool] = {}
    begun: set[int] = set()
    for packet, offset in zip(packets, offsets):
        if packet.pes is None or first_with_pts is None or packet.pes < first_with_pts:
            continue
        delivered = not packet.dropped and offset + len(packet.bytes()) <= read_end
        if packet.piece == 0 and not packet.dropped and offset + pva.HEADER_SIZE + PES_HEADER_WITH_PTS <= read_end:
            begun.add(packet.pes)
        whole[packet.pes] = whole.get(packet.pes, True) and delivered
    return sum(1 for pes in begun if not whole[pes])


def apply(packets: list[Carried], args: argparse.Namespace, cut_short) -> tuple[bytes, Account]:
    """The damaged recording and its account. Ask for lost pieces and surplus bytes in
    separate recordings: together they may meet in one PES packet."""
    account = Account()
    if args.lose_audio_pieces:
        lose_audio_pieces(packets, args.lose_audio_pieces)
    surplus_in = add_surplus_audio(packets, args.surplus_audio) if args.surplus_audio else None
    moved_at: list[int] = []
    if args.gap_at is not None:
        moved_at = move_time_stamps(packets, int(args.gap_at * len(packets)), round(args.gap_seconds * 90000))
    recording, offsets = serialize(packets)
    account.gaps = [{"stream": "video" if packets[i].stream_id == pva.STREAM_VIDEO else "audio", "byte": offsets[i]}
                    for i in moved_at]

    read_end = len(recording)
    broken = bytearray(recording)
    if args.bad_sync_at is not None:
        read_end = account.format_error_at = packet_at(recording, args.bad_sync_at)
        broken[read_end + 1] = 0x76  # 'v' in place of 'V'
    elif args.oversized_at is not None:
        read_end = account.format_error_at = packet_at(recording, args.oversized_at)
        broken[read_end + 6:read_end + 8] = LARGEST_PAYLOAD_LENGTH.to_bytes(2, "big")
        account.oversized_packets = 1
    recording = bytes(broken)
    if args.cut:
        recording = cut_short(recording, args.cut, args.cut_at)
        last = max(o for o in offsets if o < len(recording))
        read_end = len(recording)
        account.truncated_tail_bytes = read_end - last
    account.incomplete_audio_pes = incomplete_audio_pes(packets, offsets, read_end)
    if surplus_in is not None and offsets[surplus_in] + len(packets[surplus_in].bytes()) <= read_end:
        account.surplus_audio_bytes = args.surplus_audio
    return recording, account
