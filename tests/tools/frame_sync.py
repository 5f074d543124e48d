#!/usr/bin/env python3
"""The frame-by-frame sync check: every picture and audio frame of an output is found in the
source by its content (es_frames.py keys, ground_truth.py), and its output time minus its source
time must be one offset for all frames of both streams, within half a frame (half the frame
period for pictures, half the audio frame's duration for audio). Video is the master and the
output's start is taken as right: the offset is the one most of the first pictures agree with;
the frames that stray from it are listed as runs, with by how much.

Library: check(truth, frames, lost=(), expect=(), decoded=None) -> Report, where truth is the
ground truth (dict), frames what output_frames.read_output() read, lost the source frames a damage
took away (Lost), expect names from EXPECTATIONS, decoded what output_decode.decode() made of the
output. check_file(...) does all of it for a path. Report.ok tells the verdict, Report.failures
why not, Report.to_json() everything:

- per stream: the output's frames; kept (found by their whole key), damaged (not whole, but found by
  slices of their own), inserted (no source frame: mending's own pictures and silent frames, or
  data too damaged to find); source frames missing from the output, as runs of indices with
  their source times, "head" (before the first found), "inside" or "tail"; source frames found
  more than once; frames out of order; frames nothing places in time;
- the offset, each stream's own offsets (median, lowest, highest), and the runs of frames that
  break the one offset;
- with decoded: ffmpeg's error lines, and whether each inserted picture decodes as the picture
  shown before it and each inserted audio frame to silence (after the first 512 samples, which
  the synthesis filter fills from the frame before).

Command line (exit status 0: in sync and every expectation met, 1: not, 2: cannot check):

  frame_sync.py --truth pal.truth.json --output rec.pva.mkv --expect present --expect no-duplicates
  frame_sync.py --truth pal.truth.json --output rec.pva.m2v --delay-ms -10 --lost-from rec.damage.json
  frame_sync.py --truth pal.truth.json --output rec.pva.mpg --lost audio:1.2-2.2 --json
"""

from __future__ import annotations

import argparse
import bisect
import json
import sys
from collections import Counter
from dataclasses import asdict, dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import output_decode  # noqa: E402
import output_frames  # noqa: E402

EXPECTATIONS = {
    "present": "every source frame between the first and the last found of its stream is in the output, "
               "but those the damage took (--lost, --lost-from)",
    "no-duplicates": "no source frame is in the output twice",
    "in-order": "the output holds the source frames in the source's order",
    "no-inserted": "every output frame is a source frame",
    "no-damaged": "every picture found in the source is whole (none found only by some of its slices)",
    "inserted-clean": "every inserted picture decodes as the picture shown before it, every inserted audio "
                      "frame to silence",
    "decodes-clean": "ffmpeg decodes the output without an error line",
}
STREAMS = ("video", "audio")
SILENCE_PEAK = 1            # a silent frame decodes to samples of at most this magnitude
# The synthesis filterbank's 512-sample window carries the frame before into a frame's first
# samples (ISO/IEC 11172-3, 2.4.3.2): silence is looked for after them.
SYNTHESIS_MEMORY = 512
SLICE_VOTES = 2             # slices of its own a damaged picture needs to be found by
OPENING = 12                # pictures at least that set the offset: a group of pictures
MS = 1000
EPSILON = 1e-9              # seconds: what floating point may add to exactly half a frame


@dataclass
class Lost:
    """Source frames a damage took: by index, or by source time in [start, end)."""
    stream: str                     # "video", "audio" or "both"
    start: float | None = None
    end: float | None = None
    indices: frozenset[int] = frozenset()

    def covers(self, stream: str, index: int, time: float) -> bool:
        if self.stream not in (stream, "both"):
            return False
        return index in self.indices or (self.start is not None and self.start <= time < self.end)


@dataclass
class Match:
    frame: output_frames.OutputFrame
    source: int | None              # index of the source frame, None for an inserted frame
    how: str                        # "key", "slices" or "inserted"
    offset: float | None = None     # output time - source time, seconds


@dataclass
class StreamReport:
    source_frames: int
    output_frames: int = 0
    kept: int = 0
    damaged: int = 0
    inserted: int = 0
    untimed: int = 0
    missing: list[dict] = field(default_factory=list)
    duplicates: list[dict] = field(default_factory=list)
    out_of_order: list[int] = field(default_factory=list)      # output places of frames that go back
    offset_ms: dict = field(default_factory=dict)              # this stream's own: median, lowest, highest
    breaks: list[dict] = field(default_factory=list)
    inserted_check: dict = field(default_factory=dict)


@dataclass
class Report:
    offset: float | None
    video: StreamReport
    audio: StreamReport
    decoder_errors: list[str] | None = None
    failures: list[str] = field(default_factory=list)

    @property
    def ok(self) -> bool:
        return not self.failures

    def stream(self, name: str) -> StreamReport:
        return self.video if name == "video" else self.audio

    def to_json(self) -> dict:
        return {"ok": self.ok, "offset": self.offset, **{s: asdict(self.stream(s)) for s in STREAMS},
                "decoder_errors": self.decoder_errors, "failures": self.failures}


class SourceIndex:
    """The truth of one stream, searchable by key (and, for pictures, by slices of their own)."""

    def __init__(self, truth: dict, stream: str):
        part = truth[stream]
        self.items = part["pictures"] if stream == "video" else part["frames"]
        self.half_frame = (part["frame_period"] if stream == "video" else part["frame_duration"]) / 2
        self.by_key = {item["key"]: item["index"] for item in self.items}
        owners = Counter(s for item in self.items for s in set(item.get("slices", [])))
        self.slice_owner = {s: item["index"] for item in self.items for s in item.get("slices", []) if owners[s] == 1}

    def find(self, frame: output_frames.OutputFrame) -> tuple[int | None, str]:
        if frame.key in self.by_key:
            return self.by_key[frame.key], "key"
        votes = Counter(self.slice_owner[s] for s in frame.slices if s in self.slice_owner).most_common(2)
        if votes and votes[0][1] >= SLICE_VOTES and (len(votes) == 1 or votes[0][1] >= 2 * votes[1][1]):
            return votes[0][0], "slices"
        return None, "inserted"


def match_stream(index: SourceIndex, frames: list[output_frames.OutputFrame]) -> list[Match]:
    matches = []
    for frame in frames:
        source, how = index.find(frame)
        offset = None
        if source is not None and frame.time is not None:
            offset = frame.time - index.items[source]["time"]
        matches.append(Match(frame, source, how, offset))
    return matches


def _agreeing(offsets: list[float], centre: float, half: float) -> list[float]:
    low = bisect.bisect_left(offsets, centre - half - EPSILON)
    return offsets[low:bisect.bisect_right(offsets, centre + half + EPSILON)]


def master_offset(matches: dict[str, list[Match]], half: dict[str, float]) -> float | None:
    """Video is the master and its start is taken as right: the offset most of the output's
    first pictures (a quarter of those placed, at least OPENING) agree with within half a
    frame, taken as the median of those that agree. Audio's, if no picture is placed."""
    for stream in STREAMS:
        placed = [m.offset for m in matches[stream] if m.offset is not None]
        if placed:
            opening = sorted(placed[:max(OPENING, len(placed) // 4)])
            best = max(opening, key=lambda centre: len(_agreeing(opening, centre, half[stream])))
            agreeing = _agreeing(opening, best, half[stream])
            return agreeing[len(agreeing) // 2]
    return None


def runs(indices: list[int]) -> list[tuple[int, int]]:
    """Consecutive indices as (first, last) pairs."""
    found: list[tuple[int, int]] = []
    for i in sorted(indices):
        if found and i == found[-1][1] + 1:
            found[-1] = (found[-1][0], i)
        else:
            found.append((i, i))
    return found


def _missing(index: SourceIndex, found: set[int]) -> list[dict]:
    """Runs of source frames not in the output; "head" when all are shown before the first
    found frame (the B-pictures that lead an open group at a clean start too), "tail" when all
    after the last."""
    shown = [index.items[i]["time"] for i in found]
    first, last = (min(shown), max(shown)) if shown else (float("inf"), float("-inf"))
    result = []
    for a, b in runs([i for i in range(len(index.items)) if i not in found]):
        times = [index.items[i]["time"] for i in range(a, b + 1)]
        where = "head" if max(times) < first else "tail" if min(times) > last else "inside"
        result.append({"first": a, "last": b, "count": b - a + 1, "start": min(times),
                       "end": max(times) + 2 * index.half_frame, "where": where})
    return result


def _breaks(matches: list[Match], offset: float, half: float, index: SourceIndex) -> list[dict]:
    """Runs of found frames, in output order, that stray from the offset by more than half a frame."""
    placed = [m for m in matches if m.offset is not None]
    straying = [i for i, m in enumerate(placed) if abs(m.offset - offset) > half + EPSILON]
    result = []
    for first, last in runs(straying):
        run = placed[first:last + 1]
        deviations = [(m.offset - offset) * MS for m in run]
        result.append({"output": [run[0].frame.order, run[-1].frame.order], "source": [run[0].source, run[-1].source],
                       "frames": len(run), "source_time": [index.items[m.source]["time"] for m in (run[0], run[-1])],
                       "deviation_ms": [min(deviations), max(deviations)]})
    return result


def stream_report(index: SourceIndex, matches: list[Match], offset: float | None) -> StreamReport:
    report = StreamReport(len(index.items), len(matches))
    found = [m for m in matches if m.source is not None]
    report.kept = len({m.source for m in found if m.how == "key"})
    report.damaged = sum(1 for m in found if m.how == "slices")
    report.inserted = sum(1 for m in matches if m.source is None)
    report.untimed = sum(1 for m in found if m.frame.time is None)
    counts = Counter(m.source for m in found)
    report.duplicates = [{"source": s, "times": n} for s, n in sorted(counts.items()) if n > 1]
    report.missing = _missing(index, set(counts))
    highest = -1
    for m in found:
        if m.source < highest:
            report.out_of_order.append(m.frame.order)
        highest = max(highest, m.source)
    offsets = sorted(m.offset for m in found if m.offset is not None)
    if offsets:
        report.offset_ms = {"median": offsets[len(offsets) // 2] * MS, "lowest": offsets[0] * MS,
                            "highest": offsets[-1] * MS}
    if offset is not None:
        report.breaks = _breaks(found, offset, index.half_frame, index)
    return report


def _check_inserted_pictures(matches: list[Match], decoded: output_decode.Decoded) -> dict:
    shown = sorted((m for m in matches if m.frame.time is not None), key=lambda m: (m.frame.time, m.frame.order))
    inserted = [i for i, m in enumerate(shown) if m.source is None]
    if not inserted:
        return {}
    if len(decoded.pictures) != len(shown):
        return {"unchecked": len(inserted), "why": f"ffmpeg decodes {len(decoded.pictures)} pictures of "
                                                   f"{len(shown)} placed ones"}
    repeats = [i for i in inserted if i > 0 and decoded.pictures[i] == decoded.pictures[i - 1]]
    return {"repeat": len(repeats), "not_repeat": [shown[i].frame.order for i in inserted if i not in repeats]}


def _check_inserted_audio(matches: list[Match], decoded: output_decode.Decoded, sample_rate: int) -> dict:
    inserted = [i for i, m in enumerate(matches) if m.source is None]
    if not inserted:
        return {}
    step = decoded.channels * output_decode.SAMPLE_BYTES
    ends, at = [], 0
    for m in matches:
        at += round(m.frame.duration * sample_rate) * step
        ends.append(at)
    if not step or at != len(decoded.samples):
        return {"unchecked": len(inserted), "why": f"ffmpeg decodes {len(decoded.samples)} bytes of samples, "
                                                   f"the frames hold {at}"}
    starts = [0] + ends[:-1]

    def quiet(i: int) -> bool:
        frame_samples = (ends[i] - starts[i]) // step
        memory = SYNTHESIS_MEMORY if frame_samples > SYNTHESIS_MEMORY else frame_samples // 2
        return output_decode.peak(decoded.samples[starts[i] + memory * step:ends[i]]) <= SILENCE_PEAK
    silent = [i for i in inserted if quiet(i)]
    return {"silent": len(silent), "not_silent": [matches[i].frame.order for i in inserted if i not in silent]}


def _expectations(report: Report, lost: list[Lost], expect: list[str], index: dict[str, SourceIndex]) -> None:
    for stream in STREAMS:
        part = report.stream(stream)
        if "present" in expect:
            gone = [i for run in part.missing if run["where"] == "inside" for i in range(run["first"], run["last"] + 1)
                    if not any(x.covers(stream, i, index[stream].items[i]["time"]) for x in lost)]
            if gone:
                report.failures.append(f"{stream}: source frames {_describe_runs(gone, index[stream])} are missing")
        if "no-duplicates" in expect and part.duplicates:
            report.failures.append(f"{stream}: {len(part.duplicates)} source frames are in the output more than once "
                                   f"(first: {part.duplicates[0]['source']})")
        if "in-order" in expect and part.out_of_order:
            report.failures.append(f"{stream}: {len(part.out_of_order)} frames go back in the source's order "
                                   f"(first at output frame {part.out_of_order[0]})")
        if "no-inserted" in expect and part.inserted:
            report.failures.append(f"{stream}: {part.inserted} output frames are no source frame")
        if "no-damaged" in expect and part.damaged:
            report.failures.append(f"{stream}: {part.damaged} output frames are source frames with data lost")
        if "inserted-clean" in expect and part.inserted:
            check = part.inserted_check
            bad = check.get("not_repeat", []) + check.get("not_silent", [])
            if check.get("unchecked") or bad:
                report.failures.append(f"{stream}: inserted frames do not decode as they should: {check}")
    if "decodes-clean" in expect and report.decoder_errors:
        report.failures.append(f"ffmpeg reports {len(report.decoder_errors)} lines, first: {report.decoder_errors[0]}")


def _describe_runs(indices: list[int], index: SourceIndex) -> str:
    return ", ".join(f"{a}-{b} ({index.items[a]['time']:.3f} s)" for a, b in runs(indices)[:8])


def check(truth: dict, frames: output_frames.OutputFrames, lost: list[Lost] = (), expect: list[str] = (),
          decoded: output_decode.Decoded | None = None) -> Report:
    unknown = [e for e in expect if e not in EXPECTATIONS]
    if unknown:
        raise ValueError(f"no such expectation: {', '.join(unknown)}")
    index = {s: SourceIndex(truth, s) for s in STREAMS}
    matches = {"video": match_stream(index["video"], frames.video), "audio": match_stream(index["audio"], frames.audio)}
    offset = master_offset(matches, {s: index[s].half_frame for s in STREAMS})
    report = Report(offset, *(stream_report(index[s], matches[s], offset) for s in STREAMS))
    if decoded is not None:
        report.decoder_errors = decoded.errors
        report.video.inserted_check = _check_inserted_pictures(matches["video"], decoded)
        report.audio.inserted_check = _check_inserted_audio(matches["audio"], decoded, truth["audio"]["sample_rate"])
    if offset is None:
        report.failures.append("no output frame is found in the source")
    for stream in STREAMS:
        part = report.stream(stream)
        if part.breaks:
            worst = max((d for b in part.breaks for d in b["deviation_ms"]), key=abs)
            report.failures.append(f"{stream}: {sum(b['frames'] for b in part.breaks)} frames stray from the offset "
                                   f"by more than half a frame, up to {worst:+.1f} ms")
        if part.untimed:
            report.failures.append(f"{stream}: {part.untimed} frames found in the source have no time in the output")
    _expectations(report, list(lost), list(expect), index)
    return report


def lost_from_record(record: dict) -> list[Lost]:
    """The source frames a planted damage took or put at risk (planted_damage.py's record)."""
    result = []
    for part in ("lost", "at_risk"):
        for stream, spans in record.get(part, {}).items():
            indices = frozenset(i for first, last in spans for i in range(first, last + 1))
            result.append(Lost(stream, indices=indices))
    return result


def parse_lost(text: str) -> Lost:
    """[video:|audio:]START-END in source seconds."""
    stream, _, span = text.rpartition(":")
    start, _, end = span.partition("-")
    if stream not in ("", "video", "audio", "both") or not end:
        raise argparse.ArgumentTypeError(f"not [video:|audio:]START-END: {text}")
    return Lost(stream or "both", float(start), float(end))


def check_file(truth: dict, output: Path, audio: Path | None = None, delay_ms: float = 0.0, kind: str | None = None,
               lost: list[Lost] = (), expect: list[str] = (), decode: bool = True) -> Report:
    frames = output_frames.read_output(output, audio, delay_ms, kind)
    decoded = None
    if decode:
        paths = [output]
        if frames.kind == "demux":
            companion = audio or output_frames.companion_audio(output)
            paths += [companion] if companion else []
        decoded = output_decode.decode(paths)
    return check(truth, frames, lost, expect, decoded)


def describe(report: Report) -> str:
    lines = [f"offset: {'none' if report.offset is None else f'{report.offset:+.6f} s'}"]
    for stream in STREAMS:
        part = report.stream(stream)
        own = part.offset_ms
        lines.append(f"{stream}: {part.output_frames} in the output of {part.source_frames} in the source: "
                     f"{part.kept} kept, {part.damaged} damaged, {part.inserted} inserted, "
                     f"{sum(r['count'] for r in part.missing)} missing, {len(part.duplicates)} found twice, "
                     f"{len(part.out_of_order)} out of order, {part.untimed} without time"
                     + (f"; own offset {own['median']:+.3f} ms ({own['lowest']:+.3f} to {own['highest']:+.3f})"
                        if own else ""))
        for run in part.missing:
            lines.append(f"  missing ({run['where']}): {run['first']}-{run['last']}, {run['count']} frames, "
                         f"{run['start']:.3f}-{run['end']:.3f} s")
        for run in part.breaks:
            lines.append(f"  off by {run['deviation_ms'][0]:+.1f} to {run['deviation_ms'][1]:+.1f} ms: output "
                         f"{run['output'][0]}-{run['output'][1]}, source {run['source'][0]}-{run['source'][1]} "
                         f"({run['source_time'][0]:.3f}-{run['source_time'][1]:.3f} s)")
        if part.inserted_check:
            lines.append(f"  inserted: {part.inserted_check}")
    if report.decoder_errors is not None:
        lines.append(f"decoder: {len(report.decoder_errors)} lines")
        lines += [f"  {line}" for line in report.decoder_errors[:10]]
    lines += [f"FAIL: {failure}" for failure in report.failures]
    return "\n".join(lines)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--truth", required=True, type=Path, help="the source's ground truth (ground_truth.py)")
    parser.add_argument("--output", required=True, type=Path, help="the output to check (a demux pair: its .m2v)")
    parser.add_argument("--audio", type=Path, help="the .mp2 of a demux pair (default: beside the .m2v)")
    parser.add_argument("--delay-ms", type=float, default=0.0, help="the demux pair's audio delay")
    parser.add_argument("--kind", choices=["container", "ps", "demux"], help="default: from the output's name")
    parser.add_argument("--expect", action="append", default=[], choices=sorted(EXPECTATIONS),
                        help="; ".join(f"{k}: {v}" for k, v in EXPECTATIONS.items()))
    parser.add_argument("--lost", action="append", default=[], type=parse_lost,
                        help="[video:|audio:]START-END: source frames of these source seconds may be missing")
    parser.add_argument("--lost-from", type=Path, help="a planted damage's record: the frames it took may be missing")
    parser.add_argument("--no-decode", action="store_true", help="do not decode the output with ffmpeg")
    parser.add_argument("--json", action="store_true", help="print the report as JSON")
    args = parser.parse_args()
    lost = args.lost + (lost_from_record(json.loads(args.lost_from.read_text())) if args.lost_from else [])
    try:
        truth = json.loads(args.truth.read_text())
        report = check_file(truth, args.output, args.audio, args.delay_ms, args.kind, lost, args.expect,
                            not args.no_decode)
    except (OSError, ValueError) as error:
        print(f"frame_sync: {error}", file=sys.stderr)
        return 2
    print(json.dumps(report.to_json(), indent=1) if args.json else describe(report))
    return 0 if report.ok else 1


if __name__ == "__main__":
    sys.exit(main())
