#!/usr/bin/env python3
"""Checks an output cut by --keep, --remove or --edl against its source, frame by frame.

Every output frame is found in the source by its content (frame_sync.py). The pictures kept must be
exactly those of the parts as Korvane aligns them to groups of pictures: a group is kept when its
I-picture's time lies in a part kept, and the B-pictures that a group after a join shows before its
I-picture are left out. Each part's pictures keep one offset (output time minus source time), and each
part begins on the output's time line where the part before ends, so the output's duration is the sum
of the parts. Each audio frame belongs to the part whose pictures it plays over; its offset lies within
half an audio frame of that part's pictures, at every join alike, and the audio frames play one after
another without gap or overlap. Times in the cut list count from the first picture shown by the uncut
output (`origin`, in source seconds).

Example: python3 cut_check.py --truth pal.truth.json --output cut.mkv --origin 0.54 --keep 1-2.5 --keep 4-5
"""

import argparse
import json
import sys
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import frame_sync  # noqa: E402
import output_decode  # noqa: E402
import output_frames  # noqa: E402

TOLERANCE = 0.0015  # seconds: two 90 kHz ticks of rounding and the millisecond of the demux's delay


@dataclass
class CutReport:
    parts: list[dict] = field(default_factory=list)       # per part kept: its pictures, offsets, audio
    failures: list[str] = field(default_factory=list)
    decoder_errors: list[str] = field(default_factory=list)

    @property
    def ok(self) -> bool:
        return not self.failures


def kept_pictures(truth: dict, origin: float, keep: list[tuple[float, float]]) -> list[list[int]]:
    """The source pictures of each part kept, by index, after aligning the parts to groups of pictures."""
    pictures = truth["video"]["pictures"]
    groups: list[list[dict]] = []
    for picture in pictures:                    # coded order; a group begins at each I-picture
        if picture["type"] == "I" or not groups:
            groups.append([])
        groups[-1].append(picture)
    eps = 1e-6
    parts: list[list[int]] = []
    previous_kept = False
    for group in groups:
        start = group[0]["time"] - origin
        kept = any(a - eps <= start < b - eps for a, b in keep)
        if kept and not previous_kept:
            parts.append([])
        if kept:
            join = not previous_kept
            parts[-1] += [p["index"] for p in group
                          if not (join and p["type"] == "B" and p["time"] < group[0]["time"] - eps)]
        previous_kept = kept
    return parts


def check(truth: dict, frames: output_frames.OutputFrames, origin: float, keep: list[tuple[float, float]],
          decoded: output_decode.Decoded | None = None, inserted_audio: bool = False) -> CutReport:
    report = CutReport()
    index = {s: frame_sync.SourceIndex(truth, s) for s in frame_sync.STREAMS}
    video = frame_sync.match_stream(index["video"], frames.video)
    audio = frame_sync.match_stream(index["audio"], frames.audio)
    period = truth["video"]["frame_period"]
    duration = truth["audio"]["frame_duration"]
    sources = truth["video"]["pictures"]
    expected = kept_pictures(truth, origin, keep)
    found = [m.source for m in video]
    if None in found:
        report.failures.append(f"video: {found.count(None)} output pictures are not in the source")
    if sorted(i for i in found if i is not None) != sorted(i for part in expected for i in part):
        want = {i for part in expected for i in part}
        have = {i for i in found if i is not None}
        report.failures.append(f"video: pictures kept are not those of the parts: missing "
                               f"{sorted(sources[i]['time'] for i in want - have)[:6]}, surplus "
                               f"{sorted(sources[i]['time'] for i in have - want)[:6]} (source seconds), "
                               f"{len(found) - len(have)} twice")
        return report
    offset_of = {m.source: m.offset for m in video}
    end_before = None
    total = 0.0
    for number, part in enumerate(expected):
        offsets = [offset_of[i] for i in part]
        shown = [sources[i]["time"] for i in part]
        start, end = min(shown) + offsets[0], max(shown) + offsets[0] + period
        summary = {"source": [min(shown), max(shown) + period], "output": [start, end], "offset": offsets[0],
                   "audio_offsets": []}
        report.parts.append(summary)
        if max(offsets) - min(offsets) > TOLERANCE:
            report.failures.append(f"part {number}: its pictures stray from one another by "
                                   f"{(max(offsets) - min(offsets)) * 1000:.1f} ms")
        if end_before is not None and abs(start - end_before) > TOLERANCE:
            report.failures.append(f"part {number}: begins at {start:.4f} s, the part before ends at {end_before:.4f} s")
        end_before = end
        total += end - start
    span = report.parts[-1]["output"][1] - report.parts[0]["output"][0] if report.parts else 0.0
    if abs(span - total) > TOLERANCE:
        report.failures.append(f"the output's pictures span {span:.4f} s, the parts {total:.4f} s")
    _check_audio(report, audio, duration, inserted_audio)
    if decoded is not None:
        report.decoder_errors = decoded.errors
        if decoded.errors:
            report.failures.append(f"ffmpeg reports {len(decoded.errors)} lines, first: {decoded.errors[0]}")
    return report


def _check_audio(report: CutReport, audio: list[frame_sync.Match], duration: float, inserted: bool) -> None:
    if not inserted and any(m.source is None for m in audio):
        report.failures.append("audio: output frames not found in the source")
        return
    if not report.parts:
        return
    end = None
    for m in audio:
        if end is not None and abs(m.frame.time - end) > TOLERANCE:
            report.failures.append(f"audio: a frame at {m.frame.time:.4f} s does not follow the one before, "
                                   f"which ends at {end:.4f} s")
            return
        end = m.frame.time + duration
        if m.source is None:
            continue  # silence put in for audio the recording lost
        middle = m.frame.time + duration / 2
        part = next((p for p in report.parts if middle < p["output"][1] + TOLERANCE), report.parts[-1])
        part["audio_offsets"].append(m.offset)
        if abs(m.offset - part["offset"]) > duration / 2 + TOLERANCE:
            report.failures.append(f"audio: the frame at {m.frame.time:.4f} s is {(m.offset - part['offset']) * 1000:+.1f}"
                                   f" ms off its part's pictures, more than half a frame")
            return
    first, last = report.parts[0]["output"][0], report.parts[-1]["output"][1]
    if audio and (abs(audio[0].frame.time - first) > duration or abs(end - last) > duration / 2 + TOLERANCE):
        report.failures.append(f"audio runs {audio[0].frame.time:.4f}-{end:.4f} s, the pictures {first:.4f}-{last:.4f} s")
    for number, part in enumerate(report.parts):
        if not part["audio_offsets"] and part["output"][1] - part["output"][0] > duration:
            report.failures.append(f"part {number}: no audio")


def check_file(truth: dict, output: Path, origin: float, keep: list[tuple[float, float]], audio: Path | None = None,
               delay_ms: float = 0.0, decode: bool = True, inserted_audio: bool = False) -> CutReport:
    frames = output_frames.read_output(output, audio, delay_ms)
    decoded = None
    if decode:
        paths = [output] + ([audio or output_frames.companion_audio(output)] if frames.kind == "demux" else [])
        decoded = output_decode.decode([p for p in paths if p])
    return check(truth, frames, origin, keep, decoded, inserted_audio)


def parse_part(text: str) -> tuple[float, float]:
    start, _, end = text.partition("-")
    return float(start), float(end) if end else float("inf")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--truth", type=Path, required=True)
    parser.add_argument("--output", type=Path, required=True)
    parser.add_argument("--audio", type=Path)
    parser.add_argument("--delay-ms", type=float, default=0.0)
    parser.add_argument("--origin", type=float, required=True)
    parser.add_argument("--keep", type=parse_part, action="append", required=True,
                        help="START-END in seconds; START- runs to the end")
    parser.add_argument("--inserted-audio", action="store_true", help="silence put in for lost audio is allowed")
    args = parser.parse_args()
    truth = json.loads(args.truth.read_text())
    report = check_file(truth, args.output, args.origin, args.keep, args.audio, args.delay_ms,
                        inserted_audio=args.inserted_audio)
    print(json.dumps({"ok": report.ok, "failures": report.failures, "parts": report.parts}, indent=1))
    return 0 if report.ok else 1


if __name__ == "__main__":
    sys.exit(main())
