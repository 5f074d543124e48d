"""Cutting end to end: tables of cut lists converted by korvane-cli from recordings made from real
MPEG-2 content (clean, and with reception damage), each output checked frame by frame against its
source (tests/tools/cut_check.py); bad lists refused; an EDL that comskip writes, read back and cut.

Run with KORVANE_CLI naming korvane-cli: python3 -m unittest -v cutting_test. With KORVANE_CUTTING_WORK
naming a folder, the source and its recordings are made there once and kept for the next runs (CTest
makes them afresh in its cutting_source fixture, KORVANE_CUTTING_FRESH=1); without, in a temporary folder.
"""

import hashlib
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOLS = Path(__file__).resolve().parents[1] / "tools"
sys.path.insert(0, str(TOOLS))

import check_container  # noqa: E402
import check_dvd  # noqa: E402
import cut_check  # noqa: E402

CLI = os.environ.get("KORVANE_CLI", "korvane-cli")
SECONDS = 10       # 20 groups of 12 pictures at 25 Hz: room for ten parts with a group between each
GROUP = 0.48       # seconds from one I-picture to the next
END = math.inf


def parts_text(parts: list[tuple[float, float]]) -> str:
    return ",".join(f"{a:g}-{b:g}" for a, b in parts)


# Each row: the cut option as given, and the parts it keeps (seconds from the first picture shown).
TEN = [(max(0.0, 2 * k * GROUP - 0.05), 2 * k * GROUP + 0.2) for k in range(10)]  # shorter than a group
ROWS = {
    "one-part": (["--keep", "2-5"], [(2, 5)]),
    "ten-parts": (["--keep", parts_text(TEN)], TEN),
    "start-and-end": (["--keep", "0-1.5,8-12"], [(0, 1.5), (8, 12)]),
    "overlapping": (["--keep", "5-7,1-3,2-4.2"], [(1, 4.2), (5, 7)]),
    "remove": (["--remove", "0:03-0:04.5,7-20"], [(0, 3), (4.5, 7)]),
    "edl-every-action": (["--edl", "every-action.edl"], [(1.5, 4), (6, END)]),
}
EVERY_ACTION_EDL = "0.00\t1.50\t0\n2.00\t2.50\t1\n3.0 3.2 2\n4 6 3\n"


class Source:
    """One source with unique content per frame, its ground truth, and PVA recordings of it."""

    def __init__(self, folder: Path):
        self.folder = folder
        self.mpg = folder / "pal.mpg"
        if not (folder / "pal.truth.json").exists():
            subprocess.run([sys.executable, str(TOOLS / "encode_source.py"), "pal", str(SECONDS), str(self.mpg),
                            "--aspect", "4:3", "--unique", "--truth", str(folder / "pal.truth.json")], check=True)
        self.truth = json.loads((folder / "pal.truth.json").read_text())
        # The recording starts at the source's first picture, which its first group shows first.
        self.origin = min(p["time"] for p in self.truth["video"]["pictures"])
        self.clean = self.recording("clean.pva", ["--split-audio", "--pre-bytes"])
        self.damaged = self.recording("damaged.pva", ["--split-audio", "--plant", "lose-audio", "--plant-at", "0.3",
                                                      "--plant-seconds", "0.5",
                                                      "--plant-record", str(folder / "damaged.json")])

    def recording(self, name: str, options: list[str]) -> Path:
        path = self.folder / name
        if path.exists():
            return path
        subprocess.run([sys.executable, str(TOOLS / "pva_writer.py"), str(self.mpg), str(path), *options], check=True)
        return path


KEPT_WORK = os.environ.get("KORVANE_CUTTING_WORK")


def setUpModule():
    global WORK, SOURCE
    WORK = Path(KEPT_WORK) if KEPT_WORK else Path(tempfile.mkdtemp(prefix="korvane-cutting-"))
    if KEPT_WORK and os.environ.get("KORVANE_CUTTING_FRESH") == "1":
        shutil.rmtree(WORK, ignore_errors=True)  # made again, from the tools as they are now
    WORK.mkdir(parents=True, exist_ok=True)
    SOURCE = Source(WORK)
    (WORK / "every-action.edl").write_text(EVERY_ACTION_EDL)


def tearDownModule():
    if not KEPT_WORK:
        shutil.rmtree(WORK, ignore_errors=True)


def convert(recording: Path, option: list[str], output: list[str]) -> subprocess.CompletedProcess:
    return subprocess.run([CLI, *option, *output, str(recording)], cwd=WORK, capture_output=True, text=True)


class CutCase(unittest.TestCase):
    def cut_and_check(self, option: list[str], parts: list[tuple[float, float]], output: str,
                      recording: Path | None = None, damaged: bool = False, decode: bool = True):
        recording = recording or SOURCE.clean
        name = WORK / f"{recording.stem}-{hashlib.sha1(' '.join(option).encode()).hexdigest()[:12]}.{output}"
        arguments = ["--demux", "-o", str(name.with_suffix(""))] if output == "demux" else ["-o", str(name)]
        done = convert(recording, option, arguments)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("; kept ", done.stderr)
        audio, delay = None, 0.0
        if output == "demux":
            name, audio = name.with_suffix(".m2v"), name.with_suffix(".mp2")
            delay = float(done.stderr.split("audio delay ")[1].split(" ms")[0])
        report = cut_check.check_file(SOURCE.truth, name, SOURCE.origin, parts, audio, delay, decode=decode,
                                      inserted_audio=damaged)
        self.assertTrue(report.ok, f"{option} into {output}: {report.failures}")
        self.check_chapters(name, output, report)
        if output == "mp4":
            # The index in front, and no room kept for it: what a cut keeps of the recording is not
            # known before its end, and room sized by the whole recording would stay in the file.
            boxes = check_container.top_level_boxes(name.read_bytes())
            kinds = [kind for kind, _ in boxes]
            self.assertLess(kinds.index("moov"), kinds.index("mdat"), boxes)
            self.assertTrue(all(size <= 8 for kind, size in boxes if kind == "free"), boxes)
        return report

    def check_chapters(self, name: Path, output: str, report: cut_check.CutReport):
        """A chapter per part where the output has chapters, each beginning where its part does."""
        starts = [part["output"][0] for part in report.parts]
        if output in ("mkv", "mp4"):
            probe = subprocess.run(["ffprobe", "-v", "error", "-show_chapters", "-of", "json", str(name)],
                                   capture_output=True, text=True, check=True)
            chapters = [float(c["start_time"]) for c in json.loads(probe.stdout)["chapters"]]
            self.assertEqual(len(chapters), len(starts))
            # MP4 counts its first chapter from 0, whatever time its first sample has.
            for chapter, start in list(zip(chapters, starts))[1 if output == "mp4" else 0:]:
                self.assertAlmostEqual(chapter, start, delta=cut_check.TOLERANCE)
        if output == "vob":
            control = name.with_suffix(".dvdauthor.xml").read_text()
            marks = control.split('chapters="')[1].split('"')[0].split(",")
            seconds = [int(h) * 3600 + int(m) * 60 + float(s) for h, m, s in (mark.split(":") for mark in marks)]
            for start in starts:
                self.assertTrue(any(abs(s - (start - starts[0])) <= 0.002 for s in seconds),
                                f"no chapter at {start - starts[0]:.3f} s: {marks}")
            # The VOB as DVD-Video wants it across the joins: its sectors, VOBUs and clock, and dvdauthor
            # taking it without a warning, with those chapters, into VOBs that decode without a word.
            failures = check_container.Failures()
            sectors = check_dvd.walk_sectors(failures, name.read_bytes())
            check_dvd.check_vobus(failures, sectors)
            check_dvd.check_clock(failures, sectors)
            check_dvd.check_dvdauthor(failures, name.parent, name, name.with_suffix(".dvdauthor.xml"),
                                      [round(s * 90000) for s in seconds])
            self.assertEqual(failures, [])


class Source_(unittest.TestCase):
    """Makes the source and its recordings (CTest's fixture for the other groups)."""

    def test_made(self):
        self.assertTrue(SOURCE.clean.exists() and SOURCE.damaged.exists())


class CutTable(CutCase):
    def test_every_row_into_matroska(self):
        # ffmpeg decodes ten parts in every output, and the rows whose joins differ from those.
        for row in ROWS:
            with self.subTest(row=row):
                decode = row in ("ten-parts", "start-and-end", "edl-every-action")
                report = self.cut_and_check(*ROWS[row], "mkv", decode=decode)
                if row == "ten-parts":
                    self.offset_does_not_grow(report)

    def test_ten_parts_into_every_output(self):
        for output in ("mp4", "ts", "demux", "mpg", "vob"):
            with self.subTest(output=output):
                self.cut_and_check(*ROWS["ten-parts"], output)

    def test_key_pictures_listed_where_cuts_fall(self):
        done = subprocess.run([CLI, "--info", "--json", "--keyframes", str(SOURCE.clean)], capture_output=True,
                              text=True, check=True)
        listed = json.loads(done.stdout)[0]["key_pictures"]
        groups = [p["time"] - SOURCE.origin for p in SOURCE.truth["video"]["pictures"] if p["type"] == "I"]
        self.assertEqual(len(listed), len(groups))
        for time, group in zip(listed, groups):
            self.assertAlmostEqual(time, group, delta=0.001)

    def offset_does_not_grow(self, report: cut_check.CutReport):
        """At the tenth join as at the first, the audio begins within half a frame of its pictures."""
        self.assertEqual(len(report.parts), 10)
        half = SOURCE.truth["audio"]["frame_duration"] / 2
        for number, part in enumerate(report.parts):
            first = part["audio_offsets"][0] - part["offset"]
            self.assertLessEqual(abs(first), half + cut_check.TOLERANCE, f"join {number}")

    def test_damaged_recording(self):
        for output in ("mkv", "demux"):
            for row in ("ten-parts", "remove"):
                with self.subTest(output=output, row=row):
                    self.cut_and_check(*ROWS[row], output, SOURCE.damaged, damaged=True)


class BadLists(unittest.TestCase):
    def refused(self, option: list[str], words: str, code: int = 2):
        output = WORK / "refused.mkv"
        done = convert(SOURCE.clean, option, ["-o", str(output)])
        self.assertEqual(done.returncode, code, done.stderr)
        self.assertIn(words, done.stderr)
        self.assertFalse(output.exists())

    def test_refused_with_the_part_or_line_named(self):
        (WORK / "bad-number.edl").write_text("0 1.5 0\n2 2.5 3\n3 three 0\n")
        (WORK / "binary.edl").write_bytes(b"0 1 0\n" + bytes(range(256)))
        (WORK / "huge.edl").write_text("1 2 0\n" * 200_000)
        rows = [
            (["--keep", "5-2"], '--keep part "5-2" does not end after it begins'),
            (["--keep", "1-2,x"], 'not "x"'),
            (["--remove", "1:75-2:00"], 'not "1:75-2:00"'),
            (["--keep", "1-2", "--edl", "bad-number.edl"], "--keep, --remove and --edl each give the parts"),
            (["--edl", "bad-number.edl"], 'line 3: "3 three 0" is not START END ACTION'),
            (["--edl", "binary.edl"], "line 2: holds bytes that no text file holds"),
            (["--edl", "huge.edl"], "line 174763: more than"),
            (["--edl", "missing.edl"], 'cannot open "missing.edl"'),
            (["--keep", "1-2,60-70"], "the part 1:00.000-1:10.000 begins after the recording's end at 10."),
        ]
        for option, words in rows:
            with self.subTest(option=option):
                self.refused(option, words)


class Batch(unittest.TestCase):
    def test_every_input_of_a_batch_cut_alike_with_the_edl_note_once(self):
        folder = WORK / "batch"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        done = subprocess.run([CLI, "-j", "2", "--edl", "every-action.edl", "-d", str(folder), str(SOURCE.clean),
                               str(SOURCE.damaged)], cwd=WORK, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stderr.splitlines()
        self.assertEqual(lines[0], 'korvane-cli: --edl "every-action.edl": 2 lines of other actions (mute, scene '
                                   'marks) left alone')
        self.assertEqual(len([line for line in lines if "; kept 2 parts, " in line]), 2, done.stderr)
        self.assertEqual(sorted(p.name for p in folder.iterdir()), ["clean.pva.mpg", "damaged.pva.mpg"])


class Comskip(CutCase):
    @unittest.skipIf(shutil.which("comskip") is None, "comskip is not installed")
    def test_an_edl_from_comskip_cuts_the_recording(self):
        folder = WORK / "comskip"
        folder.mkdir(exist_ok=True)
        (folder / "comskip.ini").write_text("output_edl=1\n")
        # comskip reads what it can decode: the recording as an MPEG-TS, its times from the first picture.
        ts = folder / "recording.ts"
        self.assertEqual(convert(SOURCE.clean, [], ["-o", str(ts)]).returncode, 0)
        subprocess.run(["comskip", f"--ini={folder / 'comskip.ini'}", f"--output={folder}", str(ts)],
                       capture_output=True)  # ends with 1 when it finds no adverts
        edl = folder / "recording.edl"
        self.assertTrue(edl.exists(), "comskip wrote no EDL")
        removed = sorted((float(a), float(b)) for a, b, action in
                         (line.split() for line in edl.read_text().splitlines() if line.strip()) if action in "03")
        kept, at = [], 0.0
        for a, b in removed:
            if a > at:
                kept.append((at, a))
            at = max(at, b)
        kept.append((at, END))
        first = SOURCE.origin
        groups = [p["time"] - first for p in SOURCE.truth["video"]["pictures"] if p["type"] == "I"]
        if not any(a <= g < b for g in groups for a, b in kept):  # comskip took it all for adverts
            done = convert(SOURCE.clean, ["--edl", str(edl)], ["-o", str(folder / "cut.mkv")])
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertIn("no group of pictures begins in the parts kept", done.stderr)
            return
        self.cut_and_check(["--edl", str(edl)], kept, "mkv")


if __name__ == "__main__":
    unittest.main()
