#!/usr/bin/env python3
"""The pictures and audio frames of an output, each with its content key (es_frames.py) and its
presentation time on the output's clock, in seconds.

read_output(path, audio=None, delay_ms=0.0, kind=None) -> OutputFrames reads:

- "container": Matroska, MP4, MPEG-TS or anything else ffprobe reads: the packets' bytes and
  PTS from ffprobe -show_packets -show_data;
- "ps": an MPEG program stream or a DVD VOB, walked by mpeg_ps.py: the PTS of each PES packet
  (continued across a wrap of the 33-bit clock);
- "demux": a bare video elementary stream (.m2v) and, beside it or given as audio, its MPEG
  audio (.mp2). They have no clock: picture n in display order (groups of pictures, then
  temporal_reference) plays at n frame periods, audio frame k at the sum of the durations
  before it plus the audio delay (delay_ms, as korvane-cli prints it for --demux).

The kind follows from the name (.m2v/.m1v/.mpv: demux; .mpg/.mpeg/.vob/.ps: ps; else container)
unless given. Within a stream a time stamp belongs to the first picture (audio frame) that begins
in its packet; a picture without one is placed by its temporal_reference from the latest timed
picture of its group of pictures, an audio frame right after the frame before it. Frames are
listed in the order the output stores them (for video: coded order).

Example: python3 output_frames.py rec.pva.mkv     (prints every frame: stream, time, type, key)
"""

from __future__ import annotations

import argparse
import json
import subprocess
import sys
from dataclasses import dataclass, field
from fractions import Fraction
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import es_frames  # noqa: E402
import mpeg_ps  # noqa: E402

DEMUX_VIDEO = (".m2v", ".m1v", ".mpv")
DEMUX_AUDIO = (".mp2", ".mpa", ".mp1", ".mp3")
PROGRAM_STREAM = (".mpg", ".mpeg", ".vob", ".ps")
CLOCK = 90000
HEX_DUMP_COLUMNS = slice(10, 50)    # ffprobe -show_data: "offset: hex groups  ascii"


class OutputError(ValueError):
    pass


@dataclass
class OutputFrame:
    order: int                      # place in the output's stream, in stored order
    key: str
    time: float | None              # presentation time in seconds; None where nothing places it
    duration: float
    coding_type: str = ""           # "I", "P", "B" for pictures
    slices: list[str] = field(default_factory=list)
    placed_by: str = "pts"          # "pts", "temporal_reference", "previous frame", "display order", "frame count"


@dataclass
class OutputFrames:
    kind: str
    video: list[OutputFrame]
    audio: list[OutputFrame]
    unparsed_audio_bytes: int = 0   # audio bytes that are no whole frame


# A chunk: the bytes of one packet of a stream and its time stamp in seconds (or None).
Chunk = tuple[bytes, Fraction | None]


def _stamped(chunks: list[Chunk]) -> tuple[bytes, list[tuple[int, int, Fraction]]]:
    parts, stamped, at = [], [], 0
    for data, time in chunks:
        if time is not None:
            stamped.append((at, at + len(data), time))
        parts.append(data)
        at += len(data)
    return b"".join(parts), stamped


def _groups(pictures: list[es_frames.Picture]) -> list[range]:
    """The pictures of each group of pictures, by coded index."""
    starts = [0] + [i for i, p in enumerate(pictures) if p.gop and i > 0]
    return [range(a, b) for a, b in zip(starts, starts[1:] + [len(pictures)])]


def _second_field(pictures: list[es_frames.Picture], index: int) -> bool:
    picture, before = pictures[index], pictures[index - 1] if index > 0 else None
    return (before is not None and picture.is_field and before.is_field and not picture.gop
            and before.temporal_reference == picture.temporal_reference)


def timed_pictures(chunks: list[Chunk]) -> list[OutputFrame]:
    """A picture without a time stamp of its own is placed by temporal_reference from the latest
    stamped picture of its group of pictures before it, else from the first after it; the second
    field of a frame shares the first's time."""
    es, stamped = _stamped(chunks)
    pictures = es_frames.video_pictures(es)
    stamps = es_frames.unit_stamps([p.headers_start for p in pictures], stamped)
    times: list[Fraction | None] = [stamps.get(i) for i in range(len(pictures))]
    placed = ["pts" if t is not None else "nothing" for t in times]
    # Pictures before the first sequence header take the rate of the first.
    first_rate = next((p.frame_rate for p in pictures if p.frame_rate), None)
    rates = [p.frame_rate or first_rate for p in pictures]
    for group in _groups(pictures):
        for i in group:
            if times[i] is not None or rates[i] is None:
                continue
            if _second_field(pictures, i) and times[i - 1] is not None:
                times[i], placed[i] = times[i - 1], placed[i - 1]
                continue
            stamped_before = [j for j in group if j < i and j in stamps]
            anchor = stamped_before[-1] if stamped_before else next((j for j in group if j > i and j in stamps), None)
            if anchor is not None:
                shift = pictures[i].temporal_reference - pictures[anchor].temporal_reference
                times[i], placed[i] = times[anchor] + shift / rates[i], "temporal_reference"
    return [OutputFrame(i, p.key, None if t is None else float(t), float(1 / rate) if rate else 0.0,
                        p.coding_type, p.slice_keys, how)
            for i, (p, t, how, rate) in enumerate(zip(pictures, times, placed, rates))]


def timed_audio(chunks: list[Chunk]) -> tuple[list[OutputFrame], int]:
    es, stamped = _stamped(chunks)
    stream = es_frames.audio_frames(es)
    stamps = es_frames.unit_stamps([f.start for f in stream.frames], stamped)
    times: list[Fraction | None] = [stamps.get(i) for i in range(len(stream.frames))]
    placed = ["pts" if t is not None else "nothing" for t in times]
    for i in range(1, len(times)):      # on from the frame before
        if times[i] is None and times[i - 1] is not None:
            times[i], placed[i] = times[i - 1] + stream.frames[i - 1].duration, "previous frame"
    for i in range(len(times) - 2, -1, -1):     # back from the frame after, before the first stamp
        if times[i] is None and times[i + 1] is not None:
            times[i], placed[i] = times[i + 1] - stream.frames[i].duration, "previous frame"
    frames = [OutputFrame(i, f.key, None if t is None else float(t), float(f.duration), placed_by=how)
              for i, (f, t, how) in enumerate(zip(stream.frames, times, placed))]
    return frames, sum(length for _, length in stream.skipped)


def _hex_dump_bytes(dump: str) -> bytes:
    return bytes.fromhex("".join(line[HEX_DUMP_COLUMNS].replace(" ", "") for line in dump.splitlines() if line))


def read_container(path: Path) -> OutputFrames:
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_packets", "-show_data",
                            "-show_entries", "stream=index,codec_type:packet=stream_index,pts_time,data",
                            "-of", "json", str(path)], capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if probe.returncode != 0:
        raise OutputError(f"ffprobe cannot read {path}: {probe.stderr.strip()[:300]}")
    found = json.loads(probe.stdout or "{}")
    kinds = {s["index"]: s.get("codec_type") for s in found.get("streams", [])}
    chunks: dict[str, list[Chunk]] = {"video": [], "audio": []}
    for packet in found.get("packets", []):
        kind = kinds.get(packet["stream_index"])
        if kind not in chunks:
            continue
        pts = packet.get("pts_time")
        time = None if pts in (None, "N/A") else Fraction(pts)
        chunks[kind].append((_hex_dump_bytes(packet.get("data", "")), time))
    audio, unparsed = timed_audio(chunks["audio"])
    return OutputFrames("container", timed_pictures(chunks["video"]), audio, unparsed)


def _pes_chunks(packets: list[mpeg_ps.PesPacket]) -> list[Chunk]:
    stamps = iter(mpeg_ps.continuous([p.pts for p in packets if p.pts is not None]))
    return [(p.payload, None if p.pts is None else Fraction(next(stamps), CLOCK)) for p in packets]


def read_program_stream(path: Path) -> OutputFrames:
    try:
        ps = mpeg_ps.read_program_stream(path.read_bytes())
    except mpeg_ps.StreamError as error:
        raise OutputError(f"{path} is no well-formed program stream: {error}") from error
    audio, unparsed = timed_audio(_pes_chunks(ps.pes_packets(mpeg_ps.AUDIO_STREAM)))
    return OutputFrames("ps", timed_pictures(_pes_chunks(ps.pes_packets(mpeg_ps.VIDEO_STREAM))), audio, unparsed)


def demux_video(es: bytes) -> list[OutputFrame]:
    pictures = es_frames.video_pictures(es)
    ranks = es_frames.display_ranks(pictures)
    rate = next((p.frame_rate for p in pictures if p.frame_rate), None)
    if pictures and rate is None:
        raise OutputError("the video elementary stream has no sequence header: no frame rate")
    period = 1 / rate if rate else Fraction(0)
    return [OutputFrame(i, p.key, float(rank * period), float(period), p.coding_type, p.slice_keys, "display order")
            for i, (p, rank) in enumerate(zip(pictures, ranks))]


def demux_audio(es: bytes, delay_ms: float) -> tuple[list[OutputFrame], int]:
    stream = es_frames.audio_frames(es)
    frames, time = [], Fraction(delay_ms) / 1000
    for i, frame in enumerate(stream.frames):
        frames.append(OutputFrame(i, frame.key, float(time), float(frame.duration), placed_by="frame count"))
        time += frame.duration
    return frames, sum(length for _, length in stream.skipped)


def companion_audio(video: Path) -> Path | None:
    return next((video.with_suffix(s) for s in DEMUX_AUDIO if video.with_suffix(s).exists()), None)


def read_demux(video: Path, audio: Path | None, delay_ms: float) -> OutputFrames:
    audio = audio or companion_audio(video)
    frames, unparsed = demux_audio(audio.read_bytes(), delay_ms) if audio else ([], 0)
    return OutputFrames("demux", demux_video(video.read_bytes()), frames, unparsed)


def kind_of(path: Path) -> str:
    suffix = path.suffix.lower()
    if suffix in DEMUX_VIDEO:
        return "demux"
    return "ps" if suffix in PROGRAM_STREAM else "container"


def read_output(path: Path, audio: Path | None = None, delay_ms: float = 0.0, kind: str | None = None) -> OutputFrames:
    kind = kind or kind_of(path)
    if kind == "demux":
        return read_demux(path, audio, delay_ms)
    if kind == "ps":
        return read_program_stream(path)
    return read_container(path)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("output", type=Path)
    parser.add_argument("--audio", type=Path, help="the .mp2 of a demux pair (default: beside the .m2v)")
    parser.add_argument("--delay-ms", type=float, default=0.0, help="the demux pair's audio delay")
    parser.add_argument("--kind", choices=["container", "ps", "demux"])
    args = parser.parse_args()
    frames = read_output(args.output, args.audio, args.delay_ms, args.kind)
    for stream, listed in (("video", frames.video), ("audio", frames.audio)):
        for frame in listed:
            time = "-" if frame.time is None else f"{frame.time:.6f}"
            print(f"{stream} {frame.order:6d} {time:>14} {frame.coding_type or '-'} {frame.key} {frame.placed_by}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
