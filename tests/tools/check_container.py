#!/usr/bin/env python3
"""Converts a PVA recording made by pva_writer.py into Matroska, MP4 or MPEG-TS (or demuxes it)
with korvane-cli and checks the result with ffprobe/ffmpeg:

- one MPEG-2 video and one MPEG audio stream;
- the pictures are the recording's from the clean start (the first I-picture with a sequence
  header, without the B-pictures of its open group shown before it), byte for byte, and the
  audio frames the source's from the one that overlaps the first picture shown to the last;
- DTS rises from picture to picture and no PTS lies below its DTS; audio time stamps rise;
- audio and video keep the offset of korvane-cli's program stream of the same recording,
  within 1 ms;
- ffmpeg decodes the whole file, and from a seek to its middle, without a word.
--demux: the .m2v and .mp2 are those pictures and audio frames, byte for byte.
--damaged: a recording whose clock jumps; only that it converts, holds both streams and that
their time stamps rise is checked.
--show-ffmpeg-remux: also prints what ffmpeg's own remux of the PVA file makes of the times.
"""

from __future__ import annotations

import argparse
import hashlib
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import clean_start  # noqa: E402
import mpeg_ps  # noqa: E402
import pva_format as pva  # noqa: E402
from conversion_rules import kept_by_program_stream_run  # noqa: E402

TOLERANCE = 0.001   # seconds
CLOCK_SECONDS = mpeg_ps.PTS_MODULUS / 90000



def top_level_boxes(data: bytes) -> list[tuple[str, int]]:
    """An MP4's top-level boxes, type and size, in file order (ISO/IEC 14496-12)."""
    boxes, at = [], 0
    while at + 8 <= len(data):
        size, kind = int.from_bytes(data[at:at + 4], "big"), data[at + 4:at + 8].decode("latin-1")
        if size == 1:
            size = int.from_bytes(data[at + 8:at + 16], "big")
        boxes.append((kind, size))
        if size < 8:
            break
        at += size
    return boxes

def run(command: list[str]) -> subprocess.CompletedProcess:
    return subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL)


def md5(data: bytes) -> str:
    return "MD5:" + hashlib.md5(data).hexdigest()


def packets(path: Path, stream: str) -> list[dict]:
    """pts, dts (seconds or None), key flag, size and hash of each packet of the first stream."""
    probe = run(["ffprobe", "-v", "error", "-select_streams", f"{stream}:0", "-show_packets", "-show_data_hash", "MD5",
                 "-show_entries", "packet=pts_time,dts_time,duration_time,flags,size,data_hash", "-of", "json",
                 str(path)])
    import json
    found = json.loads(probe.stdout or "{}").get("packets", [])

    def seconds(value):
        return None if value in (None, "N/A") else float(value)
    return [{"pts": seconds(p.get("pts_time")), "dts": seconds(p.get("dts_time")),
             "duration": seconds(p.get("duration_time")), "key": p.get("flags", "").startswith("K"),
             "size": int(p["size"]), "hash": p["data_hash"]} for p in found]


def streams(path: Path) -> list[str]:
    probe = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name", "-of", "csv=p=0",
                 str(path)])
    found = (line.strip(",").split(",") for line in probe.stdout.split() if line.strip(","))
    return sorted(set(f"{kind} {name}" for name, kind in found))


def decode_messages(path: Path, seek: float | None = None) -> list[str]:
    command = ["ffmpeg", "-nostdin", "-hide_banner", "-v", "error"] + (["-ss", f"{seek:.3f}"] if seek else [])
    decode = run(command + ["-i", str(path), "-f", "null", "-"])
    return [line for line in decode.stderr.splitlines() if line.strip()] + (
        [] if decode.returncode == 0 else [f"ffmpeg exits with {decode.returncode}"])


class Failures(list):
    def check(self, condition: bool, message: str) -> bool:
        if not condition:
            self.append(message)
        return condition


def aligned(ours: list[dict], reference: list[dict]) -> list[tuple[dict, dict]]:
    """Our packets paired with the reference's of the same bytes, in order: the reference may
    hold packets that ours leave out (the pictures before the clean start), and a picture of
    still content may recur, so each is matched at the first place after the one before."""
    pairs, at = [], next((i for i, p in enumerate(reference) if ours and p["hash"] == ours[0]["hash"]), len(reference))
    for packet in ours:
        while at < len(reference) and reference[at]["hash"] != packet["hash"]:
            at += 1
        if at == len(reference):
            break
        pairs.append((packet, reference[at]))
        at += 1
    return pairs


def shift_between(failures: Failures, what: str, ours: list[dict], reference: list[dict]) -> float | None:
    """The one time shift from the reference's packets to ours, matched by their bytes."""
    shifts = []
    for packet, original in aligned(ours, reference):
        if packet["pts"] is not None and original["pts"] is not None:
            shift = (packet["pts"] - original["pts"]) % CLOCK_SECONDS
            shifts.append(shift - CLOCK_SECONDS if shift > CLOCK_SECONDS / 2 else shift)
    if not failures.check(bool(shifts), f"no {what} packet matches one of the program stream"):
        return None
    failures.check(max(shifts) - min(shifts) <= TOLERANCE,
                   f"{what}: the shift against the program stream varies from {min(shifts):.4f} to {max(shifts):.4f} s")
    return sorted(shifts)[len(shifts) // 2]


def check_time_stamps(failures: Failures, video: list[dict], audio: list[dict], stored_dts: bool = True) -> None:
    """Matroska stores no DTS: ffprobe makes one up from the PTS, which says nothing of ours."""
    dts = [p["dts"] for p in video if p["dts"] is not None and stored_dts]
    failures.check(all(a < b for a, b in zip(dts, dts[1:])), "video DTS does not rise from picture to picture")
    failures.check(all(p["pts"] is not None and (p["dts"] is None or p["pts"] >= p["dts"] - TOLERANCE / 2)
                       for p in video), "a picture without PTS, or with its PTS below its DTS")
    pts = [p["pts"] for p in audio]
    failures.check(all(a is not None for a in pts) and all(a < b for a, b in zip(pts, pts[1:])),
                   "audio time stamps do not rise from frame to frame")


def check_pictures(failures: Failures, video: list[dict], expected: list[clean_start.Picture]) -> None:
    hashes = [p["hash"] for p in video]
    failures.check(len(hashes) == len(expected), f"{len(hashes)} pictures, expected {len(expected)} from the clean start")
    first_wrong = next((i for i, (h, p) in enumerate(zip(hashes, expected)) if h != md5(p.data)), None)
    failures.check(first_wrong is None, f"picture {first_wrong} differs from the recording's")
    keys = [p["key"] for p in video]
    failures.check(keys == [p.coding_type == clean_start.TYPE_I for p in expected[:len(keys)]],
                   "key frames are not the I-pictures")


def check_audio(failures: Failures, audio: list[dict], source: list[dict], first_shown: float,
                truncated: bool) -> None:
    """A run of the source's frames to its last, beginning with the frame that overlaps the
    first picture shown (or with the first the recording holds, if that comes later)."""
    hashes = [p["hash"] for p in source]
    ours = [p["hash"] for p in audio]
    if not failures.check(bool(ours) and ours[0] in hashes, "the first audio frame is none of the source's"):
        return
    first = hashes.index(ours[0])
    failures.check(hashes[first:first + len(ours)] == ours and (truncated or first + len(ours) == len(hashes)),
                   "the audio frames are not a run of the source's frames up to its last")
    start, length = audio[0]["pts"], audio[0]["duration"] or 0
    # Overlapping by a few ticks is overlapping: the tolerance covers the container's rounding only.
    failures.check(start + length > first_shown - TOLERANCE / 2,
                   f"the first audio frame ({start:.4f} s) ends before the first picture shown ({first_shown:.4f} s)")
    failures.check(start <= first_shown + TOLERANCE or first == 0 or source[first - 1]["hash"] not in ours,
                   f"the first audio frame ({start:.4f} s) begins after the first picture shown ({first_shown:.4f} s)")


def show_ffmpeg_remux(recording: Path, work: Path) -> None:
    remux = work / "ffmpeg-remux.mkv"
    run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-fflags", "+genpts", "-i", str(recording), "-c", "copy",
         str(remux)])
    for name, path in (("ffmpeg -fflags +genpts -c copy", remux), ("korvane-cli", work / "ours.mkv")):
        probe = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type,start_time,duration:format=duration",
                     "-of", "csv=p=0", str(path)])
        print(f"{name}: stream start and duration (s), then the file's duration: {' '.join(probe.stdout.split())}")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--source", required=True, help="the program stream the recording was made from")
    parser.add_argument("--input", required=True, help="the PVA recording")
    parser.add_argument("--format", choices=["mkv", "mp4", "ts"], default="mkv")
    parser.add_argument("--demux", action="store_true", help="check --demux instead")
    parser.add_argument("--truncated", action="store_true")
    parser.add_argument("--show-ffmpeg-remux", action="store_true")
    parser.add_argument("--damaged", action="store_true")
    args = parser.parse_args()

    failures = Failures()
    recording = Path(args.input)
    with tempfile.TemporaryDirectory() as folder:
        work = Path(folder)
        output = work / f"ours.{args.format if not args.demux else 'mkv'}"
        program_stream = work / "ours.mpg"
        for command in ([args.cli, "-q", "-o", str(output), str(recording)],
                        [args.cli, "-q", "-o", str(program_stream), str(recording)]):
            converted = run(command)
            failures.check(converted.returncode == 0, f"{' '.join(command[3:])}: exit {converted.returncode}: "
                                                      f"{converted.stderr.strip()}")
        kept = kept_by_program_stream_run(pva.read_packets(recording.read_bytes()))
        expected = clean_start.from_clean_start(clean_start.pictures(kept.video))
        video, audio = packets(output, "v"), packets(output, "a")
        source_audio = packets(Path(args.source), "a")
        if args.damaged:
            failures.check(len(streams(output)) == 2, f"streams {streams(output)}")
            check_time_stamps(failures, video, audio, stored_dts=args.format != "mkv")
        elif args.demux:
            demux = run([args.cli, "-q", "--demux", "-o", str(work / "demux"), str(recording)])
            failures.check(demux.returncode == 0, f"--demux: exit {demux.returncode}: {demux.stderr.strip()}")
            check_demux(failures, work, expected, audio, Path(args.source), source_audio, args.truncated)
        else:
            audio_codecs = ["audio mp3"] if args.format == "mp4" else ["audio mp2"]  # MP4 names MPEG audio mp3
            failures.check(streams(output) == sorted(audio_codecs + ["video mpeg2video"]),
                           f"streams {streams(output)}")
            check_pictures(failures, video, expected)
            check_time_stamps(failures, video, audio)
            first_shown = min(p["pts"] for p in video) if video else 0.0
            check_audio(failures, audio, source_audio, first_shown, args.truncated)
            reference = program_stream
            video_shift = shift_between(failures, "video", video, packets(reference, "v"))
            audio_shift = shift_between(failures, "audio", audio, packets(reference, "a"))
            if video_shift is not None and audio_shift is not None:
                print(f"A/V offset against the program stream: {1000 * (audio_shift - video_shift):+.3f} ms")
                failures.check(abs(audio_shift - video_shift) <= TOLERANCE,
                               f"audio and video shifted apart by {1000 * (audio_shift - video_shift):.3f} ms "
                               "against the program stream")
            messages = decode_messages(output)
            failures.check(not messages or args.truncated, "ffmpeg reports:\n  " + "\n  ".join(messages[:10]))
            middle = (min(p["pts"] for p in video) + max(p["pts"] for p in video)) / 2 if video else 0.0
            messages = decode_messages(output, seek=middle)
            failures.check(not messages or args.truncated,
                           f"after a seek to {middle:.3f} s ffmpeg reports:\n  " + "\n  ".join(messages[:10]))
        if args.show_ffmpeg_remux:
            show_ffmpeg_remux(recording, work)
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    return 1 if failures else 0


def check_demux(failures: Failures, work: Path, expected: list[clean_start.Picture], mkv_audio: list[dict],
                source: Path, source_audio: list[dict], truncated: bool) -> None:
    """The .m2v holds the pictures from the clean start, the .mp2 the frames the containers
    hold, both byte for byte as the source has them."""
    video = (work / "demux.m2v").read_bytes()
    wanted = b"".join(p.data for p in expected)
    failures.check(video == wanted, f"the .m2v has {len(video)} bytes, not the {len(wanted)} of the "
                                    f"{len(expected)} pictures from the clean start")
    raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", str(source), "-map", "0:a", "-c", "copy",
                          "-f", "mp2", "-"], capture_output=True, stdin=subprocess.DEVNULL).stdout
    hashes = [p["hash"] for p in source_audio]
    first = hashes.index(mkv_audio[0]["hash"]) if mkv_audio and mkv_audio[0]["hash"] in hashes else None
    if not failures.check(first is not None, "the first audio frame is none of the source's"):
        return
    skipped = sum(p["size"] for p in source_audio[:first])
    audio = (work / "demux.mp2").read_bytes()
    failures.check(audio == raw[skipped:skipped + len(audio)] and (truncated or len(audio) == len(raw) - skipped),
                   f"the .mp2 ({len(audio)} bytes) is not the source's audio from frame {first} on")


if __name__ == "__main__":
    sys.exit(main())
