#!/usr/bin/env python3
"""Converts a PVA recording made by pva_writer.py with korvane-cli and checks the result
against the ffmpeg-made program stream it was made from, with ffprobe/ffmpeg as the player.

Program stream: one MPEG-2 video and one MP2 audio stream, no decode errors beyond those the
recording's ragged head (and cut tail) explain; the video elementary stream equals the source's
from the first picture the converter keeps to the end (or to the recording's cut); every audio
PES packet equals the source's apart from its PTS, and ffprobe finds the source's audio frames;
every kept time stamp differs from the source's by one constant, the first audio PTS becoming
9000; each pack opens with an audio PES packet with a PTS and carries SCR = that PTS - 9000.
--m2v: the output is the video from the first time-stamped packet on (pre-bytes included)
followed by 00 00 01 B9.
"""

from __future__ import annotations

import argparse
import sys
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import ffmpeg_player as player  # noqa: E402
import mpeg_ps  # noqa: E402
import pva_format as pva  # noqa: E402
from conversion_rules import KeptStreams, kept_by_elementary_stream_run, kept_by_program_stream_run  # noqa: E402

END_CODE = b"\x00\x00\x01\xb9"
TIME_ORIGIN_DELAY = 9000


class Failures(list):
    def check(self, condition: bool, message: str) -> bool:
        if not condition:
            self.append(message)
        return condition


def first_difference(a: bytes, b: bytes) -> int:
    return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))


def check_equal(failures: Failures, what: str, actual: bytes, expected: bytes) -> None:
    if actual != expected:
        at = first_difference(actual, expected)
        failures.append(f"{what}: {len(actual)} bytes, expected {len(expected)}; first difference at byte {at}: "
                        f"{actual[at:at + 8].hex(' ')} instead of {expected[at:at + 8].hex(' ')}")


def check_player(failures: Failures, output: Path, video_es: bytes, audio_es: bytes | None, truncated: bool) -> None:
    found = player.streams(output)
    expected = sorted(["video mpeg2video"] + (["audio mp2"] if audio_es is not None else []))
    failures.check(found == expected, f"ffprobe finds {found}, expected {expected}")
    faults = player.decode_faults(output, video_es, audio_es, truncated)
    failures.check(not faults, "ffmpeg reports decode errors:\n  " + "\n  ".join(faults[:10]))


def check_audio_frames(failures: Failures, case: Case, audio_es: bytes, shift: int) -> None:
    """The frames ffprobe finds in the output are the source's frames of the same times."""
    frames = player.audio_frames(case.output)
    if not player.starts_with_audio_frame(audio_es):
        frames = frames[1:]     # the fragment in front of the first frame joins that frame
    if case.truncated:
        # The frame cut by the end of the recording, and the zero bytes that fill up its
        # PES packet, may come out as up to two frames unlike any of the source's.
        frames = frames[:-2]
    in_source_time = [(None if pts is None else (pts - shift) % mpeg_ps.PTS_MODULUS, digest) for pts, digest in frames]
    originals = player.audio_frames(case.source)
    first = next((i for i, frame in enumerate(originals) if in_source_time and frame == in_source_time[0]), -1)
    failures.check(first >= 0 and originals[first:first + len(frames)] == in_source_time
                   and (case.truncated or first + len(frames) == len(originals)),
                   "ffprobe's audio frames of the output are not the source's last frames")


@dataclass
class Case:
    source: Path
    recording: mpeg_ps.SourceRecording
    kept: KeptStreams
    output: Path
    truncated: bool
    video_start: int = 0    # where in the source's video the kept video begins

    def __post_init__(self) -> None:
        stretch = self.recording.video_es.find(self.kept.recording_video)
        if stretch < 0:
            raise SystemExit("the PVA recording does not carry a stretch of the source's video")
        self.video_start = stretch + self.kept.video_offset


def check_video(failures: Failures, case: Case, video: bytes) -> None:
    check_equal(failures, "video elementary stream against the rules", video, case.kept.video)
    begin = case.video_start
    end = begin + len(case.kept.video) if case.truncated else len(case.recording.video_es)
    check_equal(failures, f"video elementary stream against the source's from byte {begin}", video,
                case.recording.video_es[begin:end])


def video_stamp_differences(failures: Failures, case: Case, stamps: list[tuple[int, int]], length: int) -> list[int]:
    """(output PTS - source PTS) for each stamped video PES packet, found by its ES offset."""
    begin, picture_pts = case.video_start, case.recording.picture_pts
    expected_at = sorted(at - begin for at in picture_pts if begin <= at < begin + length)
    failures.check([at for at, _ in stamps] == expected_at,
                   f"video PTS at ES offsets {[at for at, _ in stamps][:8]}..., "
                   f"expected at the source's stamped pictures {expected_at[:8]}...")
    return [(pts - picture_pts[begin + at]) % mpeg_ps.PTS_MODULUS for at, pts in stamps if begin + at in picture_pts]


def without_pts(pes: bytes) -> bytes:
    return pes[:9] + pes[14:]


def check_audio(failures: Failures, case: Case, audio: list[mpeg_ps.PesPacket], shift: int) -> list[int]:
    """Compares the audio PES packets with the rules' and, from the one of the same time on
    (output PTS - shift), with the source's; answers (output PTS - source PTS) for each."""
    expected = case.kept.audio
    failures.check(len(audio) == len(expected), f"{len(audio)} audio PES packets in the output, expected {len(expected)}")
    if not audio:
        return []
    failures.check(audio[0].pts == TIME_ORIGIN_DELAY, f"the first audio PTS is {audio[0].pts}, not 9000")
    originals = case.recording.audio
    source_pts = None if audio[0].pts is None else (audio[0].pts - shift) % mpeg_ps.PTS_MODULUS
    first = next((i for i, p in enumerate(originals) if p.pts == source_pts), None)
    if not failures.check(first is not None, "the first audio PES packet matches no source PES packet in time"):
        return []
    failures.check(case.truncated or first + len(expected) == len(originals),
                   "the output's audio does not reach the source's last audio PES packet")
    differences = []
    for i, (out, wanted) in enumerate(zip(audio, expected)):
        check_equal(failures, f"audio PES packet {i} apart from its PTS", without_pts(out.raw), without_pts(wanted))
        original = originals[first + i] if first + i < len(originals) else None
        if original is None or (case.truncated and i == len(audio) - 1):
            continue    # cut by the end of the recording: filled up with zero bytes
        check_equal(failures, f"audio PES packet {i} against the source's", without_pts(out.raw),
                    without_pts(original.raw))
        if out.pts is not None and original.pts is not None:
            differences.append((out.pts - original.pts) % mpeg_ps.PTS_MODULUS)
    return differences


def check_packs(failures: Failures, ps: mpeg_ps.ProgramStream) -> None:
    failures.check(ps.ends_with_end_code and ps.bytes_after_end_code == 0,
                   "the output does not end with exactly one program end code")
    failures.check(bool(ps.packs) and ps.packs[0].has_system_header, "the first pack carries no system header")
    failures.check(not any(pack.has_system_header for pack in ps.packs[1:]), "a later pack carries a system header")
    for pack in ps.packs:
        opening = pack.pes[0] if pack.pes else None
        if not failures.check(opening is not None and opening.stream_id == mpeg_ps.AUDIO_STREAM
                              and opening.pts is not None,
                              f"the pack at offset {pack.offset} does not open with an audio PES packet with a PTS"):
            continue
        failures.check(pack.scr_base == (opening.pts - TIME_ORIGIN_DELAY) % mpeg_ps.PTS_MODULUS,
                       f"the pack at offset {pack.offset} has SCR {pack.scr_base}, its audio PTS is {opening.pts}")


def stamped_offsets(packets: list[mpeg_ps.PesPacket]) -> list[tuple[int, int]]:
    stamps, at = [], 0
    for pes in packets:
        if pes.pts is not None:
            stamps.append((at, pes.pts))
        at += len(pes.payload)
    return stamps


def read_output(failures: Failures, output: Path) -> mpeg_ps.ProgramStream | None:
    try:
        return mpeg_ps.read_program_stream(output.read_bytes())
    except mpeg_ps.StreamError as error:
        failures.append(f"the output is no well-formed program stream: {error}")
        return None


def check_program_stream(failures: Failures, case: Case) -> None:
    ps = read_output(failures, case.output)
    if ps is None:
        return
    video_pes = ps.pes_packets(mpeg_ps.VIDEO_STREAM)
    video = b"".join(p.payload for p in video_pes)
    failures.check(all(p.dts is None for p in video_pes), "a video PES packet carries a DTS")
    check_video(failures, case, video)
    differences = video_stamp_differences(failures, case, stamped_offsets(video_pes), len(video))
    # Audio is matched with the source by time, taking the video's shift, so that a shift
    # of its own shows as loss of sync.
    shift = max(set(differences), key=differences.count) if differences else 0
    differences += check_audio(failures, case, ps.pes_packets(mpeg_ps.AUDIO_STREAM), shift)
    failures.check(len(set(differences)) == 1,
                   f"audio/video out of sync: output PTS - source PTS takes the values {sorted(set(differences))[:6]}")
    check_packs(failures, ps)
    audio_es = ps.elementary_stream(mpeg_ps.AUDIO_STREAM)
    check_player(failures, case.output, video, audio_es, case.truncated)
    check_audio_frames(failures, case, audio_es, shift)


def check_elementary_stream(failures: Failures, case: Case) -> None:
    data = case.output.read_bytes()
    if not failures.check(data.endswith(END_CODE), "the output does not end with 00 00 01 B9"):
        return
    video = data[:-len(END_CODE)]
    check_video(failures, case, video)
    check_player(failures, case.output, video, None, case.truncated)


def check_playable(failures: Failures, output: Path) -> None:
    ps = read_output(failures, output)
    if ps is None:
        return
    check_packs(failures, ps)
    check_player(failures, output, ps.elementary_stream(mpeg_ps.VIDEO_STREAM),
                 ps.elementary_stream(mpeg_ps.AUDIO_STREAM), truncated=False)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True, help="the korvane-cli program")
    parser.add_argument("--source", help="the program stream the recording was made from; without it, the "
                                             "program stream is only checked to be well formed and to play")
    parser.add_argument("--input", required=True, help="the PVA recording")
    parser.add_argument("--output", required=True, help="where the conversion goes")
    parser.add_argument("--m2v", action="store_true", help="check the video elementary-stream conversion")
    parser.add_argument("--truncated", action="store_true", help="the recording was cut short")
    args = parser.parse_args()

    output = Path(args.output)
    output.unlink(missing_ok=True)
    convert = player.run([args.cli] + (["--m2v"] if args.m2v else []) + ["-o", str(output), args.input])
    failures = Failures()
    failures.check(convert.returncode == 0, f"korvane-cli exits with {convert.returncode}: {convert.stderr.strip()}")
    if output.exists() and not args.source:
        check_playable(failures, output)
    elif output.exists():
        packets = pva.read_packets(Path(args.input).read_bytes())
        rules = kept_by_elementary_stream_run if args.m2v else kept_by_program_stream_run
        case = Case(Path(args.source), mpeg_ps.read_source(Path(args.source).read_bytes()), rules(packets),
                    output, args.truncated)
        (check_elementary_stream if args.m2v else check_program_stream)(failures, case)
    else:
        failures.append("korvane-cli wrote no output")
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
