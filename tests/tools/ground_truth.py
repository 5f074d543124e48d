#!/usr/bin/env python3
"""The ground truth of a source program stream made by encode_source.py: every picture and
every audio frame with its index, its source time and the content key that finds it again in
any output (see es_frames.py for the keys).

Takes the source (.mpg); writes or returns a JSON object:

  {"source": NAME,
   "video": {"frame_rate": "25/1", "frame_period": 0.04,
             "pictures": [{"index": 0, "time": 0.54, "shown": 0, "type": "I", "key_frame": true,
                           "key": "…", "slices": ["…", …], "decoded": "md5 of the decoded picture",
                           "es": [begin, end]}, …]},
   "audio": {"sample_rate": 48000, "layer": 2, "bit_rate": 192000, "channels": 2,
             "frame_duration": 0.024,
             "frames": [{"index": 0, "time": 0.53, "duration": 0.024, "key": "…", "es": [begin, end]}, …]}}

Pictures are listed in coded order (index), "shown" is their place in display order, "time"
their presentation time in seconds on the source's own clock (PTS / 90000), "es" the bytes of
the video elementary stream they own, the headers in front included. Audio frames are in
stream order. The truth is refused (TruthError) unless every picture and every audio frame has
a key of its own, the PES time stamps agree with a constant frame rate, and (when decoded) every
picture decodes to a picture of its own.

Example: python3 ground_truth.py source.mpg source.truth.json
"""

from __future__ import annotations

import argparse
import json
import subprocess
import sys
from fractions import Fraction
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import es_frames  # noqa: E402
import mpeg_ps  # noqa: E402

CLOCK = 90000
TICK = Fraction(1, CLOCK)
CHANNELS = {0: 2, 1: 2, 2: 2, 3: 1}   # mode: stereo, joint stereo, dual channel, single channel


class TruthError(ValueError):
    pass


def _stamped_starts(packets: list[mpeg_ps.PesPacket]) -> tuple[bytes, list[tuple[int, int, int]]]:
    """The elementary stream, and (begin, end, pts) of each PES packet with a PTS in it."""
    parts, stamped, at = [], [], 0
    for pes in packets:
        if pes.pts is not None:
            stamped.append((at, at + len(pes.payload), pes.pts))
        parts.append(pes.payload)
        at += len(pes.payload)
    return b"".join(parts), stamped


def _unwrapped(stamps: dict[int, int]) -> dict[int, int]:
    order = sorted(stamps)
    return dict(zip(order, mpeg_ps.continuous([stamps[i] for i in order])))


def _anchor(stamps: dict[int, int], places: list[int], period: Fraction, what: str) -> Fraction:
    """The time of place 0, such that place n is at anchor + n periods; every stamp must agree."""
    if not stamps:
        raise TruthError(f"no {what} carries a PTS")
    offsets = sorted(Fraction(pts, CLOCK) - places[i] * period for i, pts in stamps.items())
    anchor = offsets[len(offsets) // 2]
    worst = max(abs(o - anchor) for o in offsets)
    if worst > TICK:
        raise TruthError(f"the {what} PTS stray {float(worst) * 1000:.3f} ms from a constant rate")
    return anchor


def _unique(keys: list[str], what: str) -> None:
    seen: dict[str, int] = {}
    for index, key in enumerate(keys):
        if key in seen:
            raise TruthError(f"{what} {index} has the same content as {what} {seen[key]}: "
                             "the source has no unique content (encode it with --unique)")
        seen[key] = index


def video_truth(packets: list[mpeg_ps.PesPacket]) -> dict:
    es, stamped = _stamped_starts(packets)
    pictures = es_frames.video_pictures(es)
    if not pictures:
        raise TruthError("the source holds no picture")
    rate = pictures[0].frame_rate
    if rate is None:
        raise TruthError("the source's first picture has no sequence header")
    period = 1 / rate
    shown = es_frames.display_ranks(pictures)
    stamps = _unwrapped(es_frames.unit_stamps([p.headers_start for p in pictures], stamped))
    anchor = _anchor(stamps, shown, period, "picture")
    _unique([p.key for p in pictures], "picture")
    owned = [p.headers_start for p in pictures[1:]] + [len(es)]
    return {
        "frame_rate": str(rate), "frame_period": float(period),
        "pictures": [{"index": i, "time": float(anchor + shown[i] * period), "shown": shown[i],
                      "type": p.coding_type, "key_frame": p.coding_type == "I", "key": p.key,
                      "slices": p.slice_keys, "es": [p.headers_start, end]}
                     for i, (p, end) in enumerate(zip(pictures, owned))],
    }


def audio_truth(packets: list[mpeg_ps.PesPacket]) -> dict:
    es, stamped = _stamped_starts(packets)
    stream = es_frames.audio_frames(es)
    if not stream.frames:
        raise TruthError("the source holds no audio frame")
    if stream.skipped:
        raise TruthError(f"the source's audio has {len(stream.skipped)} stretches that are no frame")
    first = stream.frames[0].header
    if any(not f.header.same_format(first) or f.header.bit_rate != first.bit_rate for f in stream.frames):
        raise TruthError("the source's audio changes its format")
    period = first.duration
    stamps = _unwrapped(es_frames.unit_stamps([f.start for f in stream.frames], stamped))
    anchor = _anchor(stamps, list(range(len(stream.frames))), period, "audio frame")
    _unique([f.key for f in stream.frames], "audio frame")
    return {
        "sample_rate": first.sample_rate, "layer": 4 - first.layer, "bit_rate": first.bit_rate,
        "channels": CHANNELS[first.mode], "frame_duration": float(period),
        "frames": [{"index": i, "time": float(anchor + i * period), "duration": float(period), "key": f.key,
                    "es": [f.start, f.end]} for i, f in enumerate(stream.frames)],
    }


def decoded_pictures(source: Path) -> list[str]:
    """The MD5 of every picture ffmpeg decodes from the source, in display order."""
    done = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", str(source), "-map", "0:v",
                           "-fps_mode", "passthrough", "-f", "framemd5", "-"],
                          capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if done.returncode != 0 or done.stderr.strip():
        raise TruthError(f"ffmpeg does not decode the source cleanly: {done.stderr.strip()[:300]}")
    rows = [line.split(",") for line in done.stdout.splitlines() if line and not line.startswith("#")]
    return [row[-1].strip() for row in sorted(rows, key=lambda row: int(row[2]))]


def add_decoded(truth: dict, decoded: list[str]) -> None:
    pictures = truth["video"]["pictures"]
    if len(decoded) != len(pictures):
        raise TruthError(f"ffmpeg decodes {len(decoded)} pictures of the {len(pictures)} in the source")
    for picture in pictures:
        picture["decoded"] = decoded[picture["shown"]]
    _unique([decoded[p["shown"]] for p in pictures], "decoded picture")


def build(source: mpeg_ps.ProgramStream, name: str = "") -> dict:
    """The truth of a parsed program stream, without decoding it."""
    return {"source": name,
            "video": video_truth(source.pes_packets(mpeg_ps.VIDEO_STREAM)),
            "audio": audio_truth(source.pes_packets(mpeg_ps.AUDIO_STREAM))}


def from_file(source: Path, decode: bool = True) -> dict:
    truth = build(mpeg_ps.read_program_stream(source.read_bytes()), source.name)
    if decode:
        add_decoded(truth, decoded_pictures(source))
    return truth


def write(truth: dict, path: Path) -> None:
    path.write_text(json.dumps(truth, separators=(",", ":")) + "\n")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("source", help="the program stream encode_source.py wrote")
    parser.add_argument("truth", help="the JSON file to write")
    parser.add_argument("--no-decode", action="store_true", help="leave out the decoded pictures' hashes")
    args = parser.parse_args()
    try:
        write(from_file(Path(args.source), decode=not args.no_decode), Path(args.truth))
    except (TruthError, mpeg_ps.StreamError) as error:
        print(f"{args.source}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
