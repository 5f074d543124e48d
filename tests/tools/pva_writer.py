#!/usr/bin/env python3
"""Wraps an MPEG-2 program stream made by ffmpeg (pack headers, system header, PES packets
of 0xE0 and 0xC0) into a PVA recording.

Video: the elementary stream is cut into packets of varying size; wherever a picture that
carries a PTS begins, a packet with PVA_FLAG_PTS starts, holding the low 32 bits of the PTS
and 0 to 3 pre-bytes (the last bytes of the data before the picture). Audio: every PES packet
travels whole, its first PVA packet flagged, split over 1 to 3 packets with video between.
Packets follow the program stream's own interleaving.

--sequence-header-once keeps the sequence header in front of the first group of pictures only,
as broadcasts may: each later sequence header and its extensions are overwritten with zero bytes,
which an elementary stream may hold before any start code, so the program stream keeps its
lengths.

--plant KIND plants one kind of reception damage and --plant-record writes down what was planted
(planted_damage.py); the other damage options are pva_damage.py's.

Example: pva_writer.py pal.mpg rec.pva --pre-bytes --split-audio --plant junk --plant-record rec.damage.json
"""

import argparse
import json
import random
import sys
from pathlib import Path
from typing import NamedTuple

sys.path.insert(0, str(Path(__file__).resolve().parent))

import ground_truth  # noqa: E402
import mpeg_ps  # noqa: E402
import planted_damage  # noqa: E402
import pva_damage  # noqa: E402
import pva_format as pva  # noqa: E402

STAMP_SIZE = 4
SMALLEST_VIDEO_CUT = 256


class Stamp(NamedTuple):
    packet_start: int    # ES offset where the time-stamped packet begins: its pre-bytes
    picture_start: int   # ES offset where the picture begins
    pts: int


class AudioPiece(NamedTuple):
    pes: int              # which audio PES packet, in file order
    piece: int            # which piece of it, 0 with the PES header
    pieces: int
    has_pes_pts: bool


class PvaRecorder:
    def __init__(self, rng: random.Random, pts_offset: int):
        self.rng = rng
        self.pts_offset = pts_offset
        self.carried: list[pva_damage.Carried] = []
        self.counters = {pva.STREAM_VIDEO: 0, pva.STREAM_AUDIO: 0}

    def packet(self, stream_id: int, flags: int, payload: bytes, piece: AudioPiece | None = None,
               span: tuple[int, int] = (0, 0), es_skip: int = 0) -> None:
        packet = pva.packet_bytes(stream_id, self.counters[stream_id], flags, payload)
        self.carried.append(pva_damage.Carried(packet[:pva.HEADER_SIZE], payload, span=span, es_skip=es_skip))
        if piece:
            self.carried[-1].pes, self.carried[-1].piece, self.carried[-1].pieces, self.carried[-1].has_pes_pts = piece
        self.counters[stream_id] += 1

    def audio_piece(self, piece: AudioPiece, payload: bytes, span: tuple[int, int], es_skip: int) -> None:
        self.packet(pva.STREAM_AUDIO, pva.FLAG_PTS if piece.piece == 0 else 0, payload, piece, span, es_skip)

    def video_stamp(self, pts: int) -> bytes:
        return ((pts + self.pts_offset) % (1 << 32)).to_bytes(STAMP_SIZE, "big")

    def shifted_audio(self, pes: mpeg_ps.PesPacket) -> bytes:
        if pes.pts is None:
            return pes.raw
        raw = bytearray(pes.raw)
        field = pes.pts_field
        raw[field] = mpeg_ps.write_timestamp(raw[field.start] >> 4, pes.pts + self.pts_offset)
        return bytes(raw)


class VideoCutter:
    """Cuts the video elementary stream into PVA packets as its bytes arrive."""

    def __init__(self, recorder: PvaRecorder, es: bytes, picture_pts: dict[int, int],
                 start: int, with_pre_bytes: bool):
        self.rec = recorder
        self.es = es
        self.cursor = start
        self.stamps: list[Stamp] = []
        previous = start
        for at in sorted(p for p in picture_pts if p >= start):
            # Pre-bytes reach back no further than the picture before.
            pre = min(recorder.rng.randint(0, 3), at - previous) if with_pre_bytes else 0
            self.stamps.append(Stamp(at - pre, at, picture_pts[at]))
            previous = at
        self.next_stamp = 0
        self.target = self._draw_size()

    def _draw_size(self) -> int:
        # A quarter of the packets as full as the format allows, the rest anything smaller.
        if self.rec.rng.random() < 0.25:
            return pva.MAX_PAYLOAD
        return self.rec.rng.randint(SMALLEST_VIDEO_CUT, pva.MAX_PAYLOAD)

    def emit(self, available: int, final: bool) -> bool:
        """Writes one packet if its bytes have arrived; False when it must wait."""
        stamp = None
        following = self.next_stamp
        if following < len(self.stamps) and self.stamps[following].packet_start == self.cursor:
            stamp = self.stamps[following]
            following += 1
        room = pva.MAX_PAYLOAD - (STAMP_SIZE if stamp else 0)
        end = self.cursor + min(self.target, room)
        if following < len(self.stamps):
            end = min(end, self.stamps[following].packet_start)
        if end > available:
            if not final:
                return False
            end = available
        if end == self.cursor and not stamp:
            return False
        self.next_stamp = following
        data = self.es[self.cursor:end]
        if stamp:
            pre = stamp.picture_start - stamp.packet_start
            self.rec.packet(pva.STREAM_VIDEO, pva.FLAG_PTS | pre, self.rec.video_stamp(stamp.pts) + data,
                            span=(self.cursor, end), es_skip=STAMP_SIZE)
        else:
            self.rec.packet(pva.STREAM_VIDEO, 0, data, span=(self.cursor, end))
        self.cursor = end
        self.target = self._draw_size()
        return True


def carried_order(mux_order: list[tuple[int, int]], audio_ahead: int) -> list[tuple[int, int]]:
    """The program stream's order, with every audio PES packet moved audio_ahead packets earlier."""
    def arrival(item: tuple[int, tuple[int, int]]) -> float:
        position, (stream_id, _) = item
        return position - audio_ahead - 0.5 if stream_id == mpeg_ps.AUDIO_STREAM else position
    return [entry for _, entry in sorted(enumerate(mux_order), key=arrival)]


def split_points(rng: random.Random, pes: mpeg_ps.PesPacket, pieces: int) -> list[int]:
    # The first piece keeps the whole PES header, so the PTS arrives in one packet.
    inner = range(pes.header_length, len(pes.raw))
    cuts = sorted(rng.sample(inner, min(pieces - 1, len(inner))))
    return [0] + cuts + [len(pes.raw)]


def audio_es_spans(source: mpeg_ps.SourceRecording):
    """For the audio PES packet of an index, a function from a stretch of its bytes (from, to)
    to the stretch of the audio elementary stream they carry and how many PES header bytes
    lead them."""
    starts, at = [], 0
    for pes in source.audio:
        starts.append(at)
        at += len(pes.payload)

    def span(index: int, begin: int, end: int) -> tuple[tuple[int, int], int]:
        header = source.audio[index].header_length
        es = (starts[index] + max(0, begin - header), starts[index] + max(0, end - header))
        return es, min(end - begin, max(0, header - begin))
    return span


def carried_packets(source: mpeg_ps.SourceRecording, args: argparse.Namespace) -> list[pva_damage.Carried]:
    """The recording's packets before any damage, each knowing what of the source it carries."""
    rng = random.Random(args.seed)
    audio_span = audio_es_spans(source)
    rec = PvaRecorder(rng, args.pts_offset)
    order = carried_order(source.mux_order, args.audio_ahead)[args.skip_packets:]
    first_video = next((i for sid, i in order if sid == mpeg_ps.VIDEO_STREAM), len(source.video_pes_spans))
    start = source.video_pes_spans[first_video][0] if first_video < len(source.video_pes_spans) else len(source.video_es)
    cutter = VideoCutter(rec, source.video_es, source.picture_pts, start, args.pre_bytes)
    pending_audio: list[tuple[AudioPiece, bytes, tuple[int, int], int]] = []
    starts_mid_audio = args.skip_packets > 0
    pes_count = 0

    def video_until(available: int, final: bool = False) -> None:
        while cutter.emit(available, final):
            if pending_audio:
                rec.audio_piece(*pending_audio.pop(0))

    for stream_id, index in order:
        if stream_id == mpeg_ps.VIDEO_STREAM:
            video_until(source.video_pes_spans[index][1])
            continue
        while pending_audio:
            rec.audio_piece(*pending_audio.pop(0))
        pes = source.audio[index]
        raw = rec.shifted_audio(pes)
        if starts_mid_audio:
            # The recording begins in the middle of this PES packet: only its tail is there.
            rec.packet(pva.STREAM_AUDIO, 0, raw[len(raw) // 2:], None, *audio_span(index, len(raw) // 2, len(raw)))
            starts_mid_audio = False
            continue
        pieces = rng.randint(1, 3) if args.split_audio else 1
        cuts = split_points(rng, pes, pieces)
        spans = list(zip(cuts, cuts[1:]))
        rec.audio_piece(AudioPiece(pes_count, 0, len(spans), pes.pts is not None), raw[cuts[0]:cuts[1]],
                        *audio_span(index, cuts[0], cuts[1]))
        pending_audio += [(AudioPiece(pes_count, i, len(spans), False), raw[a:b], *audio_span(index, a, b))
                          for i, (a, b) in enumerate(spans)][1:]
        pes_count += 1
    video_until(len(source.video_es), final=True)
    for piece in pending_audio:
        rec.audio_piece(*piece)
    return rec.carried


SEQUENCE_HEADER = b"\x00\x00\x01\xb3"
GROUP_START = b"\x00\x00\x01\xb8"
SEQUENCE_PARTS = (0xB3, 0xB5, 0xB2)   # the header, its extensions, user data


def sequence_header_once(program_stream: bytes) -> bytes:
    """Zeroes every sequence header after the first, with the extensions and user data behind
    it, up to the group of pictures header it stands in front of. A header that a pack or PES
    header interrupts is left as it is."""
    data = bytearray(program_stream)
    first = data.find(SEQUENCE_HEADER)
    at = data.find(SEQUENCE_HEADER, first + 4) if first >= 0 else -1
    while at >= 0:
        group = data.find(GROUP_START, at)
        if group < 0:
            break
        codes = [i for i in range(at, group) if data[i:i + 3] == b"\x00\x00\x01"]
        if all(data[i + 3] in SEQUENCE_PARTS for i in codes):
            data[at:group] = bytes(group - at)
        at = data.find(SEQUENCE_HEADER, group)
    return bytes(data)


def write_pva(source: mpeg_ps.SourceRecording, args: argparse.Namespace, truth: dict | None = None) -> bytes:
    packets = carried_packets(source, args)
    if args.plant:
        recording, record = planted_damage.plant(packets, planted_damage.plan_from(args), truth)
        if args.plant_record:
            Path(args.plant_record).write_text(json.dumps(record, indent=1) + "\n")
        return recording
    recording, account = pva_damage.apply(packets, args, cut_short)
    if args.damage_log:
        Path(args.damage_log).write_text(json.dumps(vars(account), indent=2) + "\n")
    return recording


def cut_short(recording: bytes, stream: str, fraction: float) -> bytes:
    """Ends the recording in the middle of the payload of the first time-stamped packet of
    the stream that begins at or after the fraction of the file."""
    stream_id = pva.STREAM_AUDIO if stream == "audio" else pva.STREAM_VIDEO
    for packet in pva.read_packets(recording):
        if packet.stream_id == stream_id and packet.has_pts and packet.offset >= fraction * len(recording):
            return recording[:packet.offset + pva.HEADER_SIZE + len(packet.payload) // 2]
    raise SystemExit(f"no time-stamped {stream} packet after {fraction} of the recording")


def build_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("source", help="MPEG-2 program stream made by ffmpeg")
    parser.add_argument("output", help="PVA file to write")
    parser.add_argument("--seed", type=int, default=1, help="seed of every random choice")
    parser.add_argument("--pre-bytes", action="store_true", help="0 to 3 pre-bytes in each stamped video packet")
    parser.add_argument("--split-audio", action="store_true", help="carry each audio PES packet in 1 to 3 packets")
    parser.add_argument("--pts-offset", type=int, default=0, help="added to every time stamp, modulo 2^33")
    parser.add_argument("--audio-ahead", type=int, default=0,
                        help="carry each audio PES packet this many PES packets earlier than the source does")
    parser.add_argument("--skip-packets", type=int, default=0,
                        help="begin at this PES packet of the source, as a recording that starts mid-stream")
    parser.add_argument("--cut", choices=["audio", "video"],
                        help="end the recording in the middle of a time-stamped packet of this stream")
    parser.add_argument("--cut-at", type=float, default=0.75, help="where to look for that packet, as a fraction")
    parser.add_argument("--sequence-header-once", action="store_true",
                        help="a sequence header in front of the first group of pictures only")
    pva_damage.add_arguments(parser)
    planted_damage.add_arguments(parser)
    return parser


def main() -> int:
    parser = build_parser()
    args = parser.parse_args()
    data = Path(args.source).read_bytes()
    if args.sequence_header_once:
        data = sequence_header_once(data)
    source = mpeg_ps.read_source(data)
    truth = None
    if args.plant:
        if any((args.lose_audio_pieces, args.surplus_audio, args.gap_at is not None, args.bad_sync_at is not None,
                args.oversized_at is not None, args.cut)):
            parser.error("--plant takes no other damage option")
        truth = ground_truth.build(mpeg_ps.read_program_stream(data), Path(args.source).name)
    Path(args.output).write_bytes(write_pva(source, args, truth))
    return 0


if __name__ == "__main__":
    sys.exit(main())
