#!/usr/bin/env python3
"""korvane-cli --info on real content. Recordings are made at test time: ffmpeg encodes
MPEG-2 video and MP2 audio from its synthetic sources, the writer wraps them into PVA with
damage put in on purpose and writes down what it put in. The report must agree with ffprobe's
reading of the source and with the writer's account.

Run with --make-sources once to encode the sources into $KORVANE_REPORT_WORK."""

from __future__ import annotations

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from fractions import Fraction
from pathlib import Path

TOOLS = Path(__file__).resolve().parent.parent / "tools"
CLI = os.environ.get("KORVANE_CLI", "korvane-cli")
WORK = Path(os.environ.get("KORVANE_REPORT_WORK", "report-work"))
SAMPLE = Path(os.environ.get("KORVANE_SAMPLE", "samples/testcard-pal.pva"))

# name: (standard, seconds, encoder options)
SOURCES = {
    "pal_wide": ("pal", "4", ["--aspect", "16:9", "--max-rate", "6M"]),
    "ntsc": ("ntsc", "3", []),
}
PTS_2POW32_SOON = str((1 << 32) - 200000)
PTS_2POW33_SOON = str((1 << 33) - 200000)


def make_sources() -> None:
    WORK.mkdir(parents=True, exist_ok=True)
    for name, (standard, seconds, options) in SOURCES.items():
        subprocess.run([sys.executable, str(TOOLS / "encode_source.py"), standard, seconds,
                        str(WORK / f"{name}.mpg"), *options], check=True)


def source(name: str) -> Path:
    return WORK / f"{name}.mpg"


def write_recording(name: str, source_name: str, options: list[str]) -> tuple[Path, dict]:
    """The recording and the writer's account of the damage it put in."""
    recording, log = WORK / f"{name}.pva", WORK / f"{name}.damage.json"
    subprocess.run([sys.executable, str(TOOLS / "pva_writer.py"), str(source(source_name)), str(recording),
                    *options, "--damage-log", str(log)], check=True)
    return recording, json.loads(log.read_text())


def run_cli(*arguments: str) -> subprocess.CompletedProcess:
    return subprocess.run([CLI, *arguments], capture_output=True, text=True, stdin=subprocess.DEVNULL)


def info(*paths: Path) -> list[dict]:
    done = run_cli("--info", "--json", *map(str, paths))
    if done.returncode != 0:
        raise AssertionError(f"korvane-cli --info exits with {done.returncode}: {done.stderr}")
    return json.loads(done.stdout)


def ffprobe(path: Path) -> dict:
    """ffprobe's reading: the video and audio stream, and the duration from the earliest
    packet's PTS to the latest packet's end, as its packets (a picture, an audio frame) give
    them. (Its stream durations end audio at the start of the last frame.)"""
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-count_packets", "-show_entries",
         "stream=codec_type,codec_name,width,height,display_aspect_ratio,r_frame_rate,sample_rate,channels,"
         "bit_rate,start_time,nb_read_packets:stream_side_data=max_bitrate:packet=pts,duration",
         "-of", "json", str(path)], capture_output=True, text=True, check=True)
    found = json.loads(probe.stdout)
    streams = {s["codec_type"]: s for s in found["streams"]}
    stamped = [p for p in found["packets"] if "pts" in p]
    start = min(p["pts"] for p in stamped)
    end = max(p["pts"] + p["duration"] for p in stamped)
    return {"video": streams["video"], "audio": streams["audio"], "duration": (end - start) / 90000}


class AgreesWithFfprobe(unittest.TestCase):
    """Recordings of a whole source: what ffprobe reads in the source, the report reads in the PVA."""

    RECORDINGS = {
        "pal_wide_plain": ("pal_wide", ["--seed", "1"]),
        "ntsc_split": ("ntsc", ["--seed", "2", "--pre-bytes", "--split-audio"]),
        "pal_wide_audio_ahead": ("pal_wide", ["--seed", "3", "--audio-ahead", "20", "--split-audio"]),
    }

    def test_formats_counts_and_times(self):
        for name, (source_name, options) in self.RECORDINGS.items():
            with self.subTest(name):
                recording, _ = write_recording(name, source_name, options)
                [report] = info(recording)
                probe = ffprobe(source(source_name))
                self.check_video(report["video"], probe["video"])
                self.check_audio(report["audio"], probe["audio"])
                self.assertAlmostEqual(report["duration"], probe["duration"], delta=2e-6)
                offset = (float(probe["video"]["start_time"]) - float(probe["audio"]["start_time"])) * 1000
                self.assertEqual(report["av_offset_ms"], round(offset))
                self.assertEqual((report["clock_wraps"], report["gaps"]), (0, []))
                self.assertEqual(report["damage"], no_damage())

    def check_video(self, video: dict, probe: dict) -> None:
        self.assertEqual(video["codec"], probe["codec_name"])
        self.assertEqual((video["width"], video["height"]), (probe["width"], probe["height"]))
        self.assertEqual(video["aspect"], probe["display_aspect_ratio"])
        self.assertEqual(Fraction(video["frame_rate"]), Fraction(probe["r_frame_rate"]))
        # ffprobe gives the sequence header's bit rate as the coded picture buffer's maximum, 0 when not given.
        self.assertEqual(video["bit_rate"] or 0, probe["side_data_list"][0]["max_bitrate"])
        self.assertEqual(video["pictures"], int(probe["nb_read_packets"]))

    def check_audio(self, audio: dict, probe: dict) -> None:
        self.assertEqual(audio["codec"], probe["codec_name"])
        self.assertEqual(audio["sample_rate"], int(probe["sample_rate"]))
        self.assertEqual(audio["bit_rate"], int(probe["bit_rate"]))
        self.assertEqual(audio["channels"], probe["channels"])
        self.assertEqual(audio["frames"], int(probe["nb_read_packets"]))


def no_damage() -> dict:
    return {"format_error_at": None, "truncated_tail_bytes": 0, "oversized_packets": 0,
            "incomplete_audio_pes": 0, "surplus_audio_bytes": 0}


class ClockCrossings(unittest.TestCase):
    """Time stamps that pass 2^32 (video's 32-bit fields wrap, audio's do not) and 2^33 (both
    wrap) are read as one continuous clock: the report is that of the same recording without
    the offset, but for the start time stamps and the count of wraps."""

    def test_an_offset_moves_only_the_time_stamps(self):
        options = ["--seed", "13", "--skip-packets", "30", "--pre-bytes", "--split-audio"]
        reports = {}
        for offset in ("0", PTS_2POW32_SOON, PTS_2POW33_SOON):
            recording, _ = write_recording(f"pal_offset_{offset}", "pal_wide", [*options, "--pts-offset", offset])
            [reports[offset]] = info(recording)
        plain = reports["0"]
        for offset, wraps in ((PTS_2POW32_SOON, 0), (PTS_2POW33_SOON, 1)):
            with self.subTest(offset=offset):
                report = reports[offset]
                for stream in ("video", "audio"):
                    self.assertEqual(report[stream]["start_pts"], (plain[stream]["start_pts"] + int(offset)) % (1 << 33))
                self.assertEqual(report["clock_wraps"], wraps)
                self.assertEqual(without_times(report), without_times(plain))


def without_times(report: dict) -> dict:
    kept = {k: v for k, v in report.items() if k not in ("file", "clock_wraps")}
    kept["video"] = {k: v for k, v in report["video"].items() if k != "start_pts"}
    kept["audio"] = {k: v for k, v in report["audio"].items() if k != "start_pts"}
    return kept


class DamageAsPutIn(unittest.TestCase):
    """Each recording damaged one way; the report names what the writer says it put in."""

    CASES = {
        "cut_in_audio": ("pal_wide", ["--seed", "15", "--pre-bytes", "--split-audio", "--cut", "audio"]),
        "cut_in_video": ("pal_wide", ["--seed", "16", "--pre-bytes", "--split-audio", "--cut", "video"]),
        "bad_sync": ("ntsc", ["--seed", "21", "--split-audio", "--bad-sync-at", "0.6"]),
        "oversized_packet": ("ntsc", ["--seed", "22", "--oversized-at", "0.3"]),
        "lost_audio_pieces": ("pal_wide", ["--seed", "23", "--split-audio", "--lose-audio-pieces", "3"]),
        "surplus_audio": ("ntsc", ["--seed", "24", "--split-audio", "--surplus-audio", "77"]),
        "gap_forward": ("pal_wide", ["--seed", "25", "--pre-bytes", "--split-audio", "--gap-at", "0.5",
                                     "--gap-seconds", "10"]),
        "gap_backward": ("ntsc", ["--seed", "26", "--gap-at", "0.4", "--gap-seconds", "-5", "--pts-offset", "900000"]),
        "midstream_audio_ahead": ("ntsc", ["--seed", "12", "--skip-packets", "30", "--audio-ahead", "20",
                                           "--pre-bytes"]),
    }

    def test_damage_matches_the_writers_account(self):
        for name, (source_name, options) in self.CASES.items():
            with self.subTest(name):
                recording, account = write_recording(name, source_name, options)
                [report] = info(recording)
                expected = {key: account[key] for key in no_damage()}
                self.assertEqual(report["damage"], expected)
                self.assertNotEqual(name == "midstream_audio_ahead", any(expected.values()) or bool(account["gaps"]),
                                    "the recording was not damaged as meant")
                self.assertEqual([(g["stream"], g["byte"]) for g in report["gaps"]],
                                 [(g["stream"], g["byte"]) for g in account["gaps"]])
                self.assertEqual(report["gap_count"], len(account["gaps"]))
                if account["gaps"]:
                    seconds = float(options[options.index("--gap-seconds") + 1])
                    for gap in report["gaps"]:
                        self.assertAlmostEqual(gap["jump_ms"], seconds * 1000, delta=200)
                self.assertEqual(report["clock_wraps"], 0)

    def test_a_forward_gap_lengthens_the_duration_by_itself(self):
        recording, _ = write_recording("gap_forward", *self.CASES["gap_forward"])
        [report] = info(recording)
        self.assertAlmostEqual(report["duration"], ffprobe(source("pal_wide"))["duration"] + 10, delta=2e-6)


class ConversionLine(unittest.TestCase):
    """Every finished conversion, in both modes, ends its line with the recording's duration and,
    when there is any, the audio the conversion had to mend, as --info reads them. Where reading
    stopped and a cut tail, the line says in words of its own."""

    RECORDINGS = {
        "line_plain": ("ntsc", ["--seed", "31", "--split-audio"]),
        "line_cut": ("pal_wide", ["--seed", "32", "--split-audio", "--cut", "audio"]),
        "line_lost_pieces": ("ntsc", ["--seed", "33", "--split-audio", "--lose-audio-pieces", "2"]),
        "line_bad_sync": ("ntsc", ["--seed", "34", "--split-audio", "--bad-sync-at", "0.5"]),
    }

    def test_line_ends_with_duration_and_mended_audio(self):
        for name, (source_name, options) in self.RECORDINGS.items():
            recording, account = write_recording(name, source_name, options)
            readable = dict(line.split(None, 1) for line in run_cli("--info", str(recording)).stdout.splitlines()[1:])
            mended = [part for part in readable["damage"].split(", ") if "audio" in part]
            findings = readable["duration"] + ("; damage: " + ", ".join(mended) if mended else "")
            self.assertEqual(bool(mended), account["incomplete_audio_pes"] > 0)
            for mode in ([], ["--m2v"]):
                with self.subTest(recording=name, mode=mode):
                    output = WORK / f"{name}{'.m2v' if mode else '.mpg'}"
                    done = run_cli(*mode, "-o", str(output), str(recording))
                    self.assertEqual(done.returncode, 1 if account["format_error_at"] else 0, done.stderr)
                    if account["format_error_at"]:
                        # --info reads on over the damage; the stopped conversion's duration is
                        # that of what it converted, the part before it.
                        stopped = re.search(r"; ([\d.]+) s$", done.stderr.splitlines()[-1])
                        self.assertIsNotNone(stopped, done.stderr)
                        self.assertLess(float(stopped.group(1)), float(readable["duration"].split()[0]))
                        continue
                    self.assertTrue(done.stderr.splitlines()[-1].endswith("; " + findings), done.stderr)


class CommandLine(unittest.TestCase):
    def test_readable_report_of_the_sample(self):
        done = run_cli("--info", str(SAMPLE))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines()[1:], [
            "  video     mpeg2video, 720x576, 5:4, 25 fps, bit rate not given; 89 pictures in 150 packets",
            "  audio     mp2, 48000 Hz, 2 channels, 192 kbit/s; 156 frames in 87 packets",
            "  duration  3.746 s",
            "  a/v       video starts 146 ms after audio",
            "  damage    none",
        ])
        self.assertEqual(done.stdout.splitlines()[0], f"{SAMPLE}: 488,694 bytes")

    def test_readable_report_names_the_damage(self):
        # Names of their own: the groups run side by side.
        recording, _ = write_recording("cli_gap_forward", *DamageAsPutIn.CASES["gap_forward"])
        cut, _ = write_recording("cli_cut_in_audio", *DamageAsPutIn.CASES["cut_in_audio"])
        done = run_cli("--info", str(recording), str(cut))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stdout, r"\n  gap       audio at byte [\d,]+ \(\d+\.\d{3} s\): \+\d+ ms\n")
        self.assertRegex(done.stdout, r"\n  damage    last packet cut short \([\d,]+ bytes\), "
                                      r"1 incomplete audio PES packet \(filled up with zeros\)\n")

    def test_json_array_keeps_order_and_names_unreadable_files(self):
        with tempfile.TemporaryDirectory() as work:
            empty = Path(work) / "empty.pva"
            empty.write_bytes(b"")
            missing = Path(work) / "missing.pva"
            before = sorted(os.listdir(work))
            done = run_cli("--info", "--json", str(SAMPLE), str(missing), str(empty))
            self.assertEqual(done.returncode, 1)
            self.assertEqual(sorted(os.listdir(work)), before, "--info wrote a file")
        reports = json.loads(done.stdout)
        self.assertEqual([r["file"] for r in reports], [str(SAMPLE), str(missing), str(empty)])
        self.assertEqual(reports[0]["size"], SAMPLE.stat().st_size)
        self.assertIn("No such file or directory", reports[1]["error"])
        self.assertEqual(done.stderr.count("\n"), 1)
        self.assertEqual((reports[2]["size"], reports[2]["packets"], reports[2]["video"], reports[2]["duration"]),
                         (0, {"video": 0, "audio": 0, "other": 0}, None, None))

    def test_usage_errors(self):
        for arguments in (["--json", str(SAMPLE)], ["--info", "--m2v", str(SAMPLE)], ["--info", "-o", "x", str(SAMPLE)]):
            with self.subTest(arguments):
                done = run_cli(*arguments)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    if sys.argv[1:] == ["--make-sources"]:
        make_sources()
    else:
        unittest.main()
