"""The container outputs and --demux on the command line: how the output is chosen and named,
what the lines say, which outputs a pipe takes, and that nothing is left behind when there is
nothing to write. What the outputs hold is checked end to end (ctest -L containers)."""

import json
import subprocess
import sys
import unittest
from pathlib import Path

from cli_support import SAMPLE, CliCase, recording

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tools"))
import check_container  # noqa: E402

SAMPLE_BYTES = SAMPLE.read_bytes()
MATROSKA = bytes([0x1A, 0x45, 0xDF, 0xA3])   # EBML header
TS_SYNC = 0x47


def is_mp4(data):
    return data[4:8] == b"ftyp"


def top_level_boxes(data):
    """The types of an MP4's top-level boxes, in file order."""
    return [kind for kind, _ in check_container.top_level_boxes(data)]


def ffprobe(path, *entries):
    return json.loads(subprocess.run(["ffprobe", "-v", "error", "-of", "json", *entries, str(path)],
                                     capture_output=True, text=True, check=True).stdout)


class ChoosingTheOutput(CliCase):
    def test_format_names_the_output_after_the_input(self):
        for form, name, looks_right in ((["--format", "mkv"], "rec.pva.mkv", lambda d: d.startswith(MATROSKA)),
                                        (["--format=ts"], "rec.pva.ts", lambda d: d[0] == TS_SYNC),
                                        (["--format", "mp4"], "rec.pva.mp4", is_mp4)):
            with self.subTest(form=form):
                self.new_folder()
                self.write("rec.pva", SAMPLE_BYTES)
                result = self.cli(*form, "rec.pva")
                self.assertEqual(result.stderr, f'rec.pva: converted to "{name}"; 3.746 s\n')
                self.assertEqual(self.listing(), sorted(["rec.pva", name]))
                self.assertTrue(looks_right(self.read(name)))

    def test_the_extension_of_the_output_chooses_the_container(self):
        self.write("rec.pva", SAMPLE_BYTES)
        for out, looks_right in (("a.MKV", lambda d: d.startswith(MATROSKA)), ("b.ts", lambda d: d[0] == TS_SYNC),
                                 ("c.mp4", is_mp4), ("d.mpg", lambda d: d[:4] == b"\x00\x00\x01\xba")):
            with self.subTest(out=out):
                self.assertEqual(self.cli("-o", out, "rec.pva").returncode, 0)
                self.assertTrue(looks_right(self.read(out)))

    def test_a_format_that_the_extension_contradicts_is_refused(self):
        self.write("rec.pva", SAMPLE_BYTES)
        result = self.cli("--format", "ts", "-o", "out.mkv", "rec.pva")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(self.listing(), ["rec.pva"])


class WhatPlayersLookAt(CliCase):
    def test_both_matroska_tracks_carry_the_default_flag(self):
        self.write("rec.pva", SAMPLE_BYTES)
        self.assertEqual(self.cli("-o", "a.mkv", "rec.pva").returncode, 0)
        streams = ffprobe(self.dir / "a.mkv", "-show_entries", "stream=codec_type:stream_disposition=default")
        self.assertEqual([(s["codec_type"], s["disposition"]["default"]) for s in streams["streams"]],
                         [("video", 1), ("audio", 1)])

    def test_mp4_has_its_index_in_front_unless_asked_otherwise(self):
        self.write("rec.pva", SAMPLE_BYTES)
        self.assertEqual(self.cli("-o", "front.mp4", "rec.pva").returncode, 0)
        self.assertEqual(self.cli("--no-faststart", "--format", "mp4", "-o", "back.mp4", "rec.pva").returncode, 0)
        front, back = top_level_boxes(self.read("front.mp4")), top_level_boxes(self.read("back.mp4"))
        self.assertLess(front.index("moov"), front.index("mdat"), front)
        self.assertLess(back.index("mdat"), back.index("moov"), back)
        # The samples moved behind the index are the same samples, with the same times.
        packets = [ffprobe(self.dir / name, "-show_entries", "packet=stream_index,pts,dts,size,flags")
                   for name in ("front.mp4", "back.mp4")]
        self.assertEqual(packets[0], packets[1])
        self.assertGreater(len(packets[0]["packets"]), 200)


class Demux(CliCase):
    def test_writes_video_and_audio_beside_the_input_and_tells_the_audio_delay(self):
        self.write("rec.pva", SAMPLE_BYTES)
        result = self.cli("--demux", "rec.pva")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stderr,
                         r'^rec\.pva: converted to "rec\.pva\.m2v" and "rec\.pva\.mp2"; audio delay -?\d+ ms; 3\.746 s\n$')
        self.assertEqual(self.listing(), ["rec.pva", "rec.pva.m2v", "rec.pva.mp2"])
        self.assertEqual(self.read("rec.pva.m2v")[:4], b"\x00\x00\x01\xb3")
        self.assertEqual(self.read("rec.pva.mp2")[0], 0xFF)

    def test_output_names_the_pair(self):
        self.write("rec.pva", SAMPLE_BYTES)
        self.assertEqual(self.cli("--demux", "-o", "out/cut", "rec.pva").returncode, 1, "no folder out/")
        (self.dir / "out").mkdir()
        self.assertEqual(self.cli("-q", "--demux", "-o", "out/cut", "rec.pva").returncode, 0)
        self.assertEqual(sorted(p.name for p in (self.dir / "out").iterdir()), ["cut.m2v", "cut.mp2"])

    def test_no_clobber_skips_when_either_output_exists(self):
        self.write("rec.pva", SAMPLE_BYTES)
        self.write("rec.pva.mp2", b"kept")
        result = self.cli("-n", "--demux", "rec.pva")
        self.assertEqual((result.returncode, result.stderr), (0, 'rec.pva: skipped: "rec.pva.mp2" exists\n'))
        self.assertEqual(self.listing(), ["rec.pva", "rec.pva.mp2"])

    def test_a_batch_refuses_an_input_that_is_the_output_of_another(self):
        self.write("a.pva", SAMPLE_BYTES)
        self.write("a.pva.mp2", SAMPLE_BYTES)
        result = self.cli("--demux", "a.pva", "a.pva.mp2")
        self.assertEqual((result.returncode, result.stderr),
                         (2, 'korvane-cli: "a.pva.mp2" is the output of "a.pva"; nothing converted\n'))
        self.assertEqual(self.listing(), ["a.pva", "a.pva.mp2"])


class NothingToWrite(CliCase):
    def test_no_decodable_picture_and_no_audio_frame_leaves_the_old_output_as_it_was(self):
        self.write("rec.pva", recording())   # packets of made-up bytes: no sequence header, no frame
        self.write("rec.pva.mkv", b"old")
        result = self.cli("--format", "mkv", "rec.pva")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "rec.pva: holds no picture that can be decoded and no audio frame; "
                                        "no output made\n")
        self.assertEqual(self.read("rec.pva.mkv"), b"old")
        self.assertEqual(self.listing(), ["rec.pva", "rec.pva.mkv"])


class Pipes(CliCase):
    def test_matroska_and_transport_streams_go_to_standard_output(self):
        self.write("rec.pva", SAMPLE_BYTES)
        for form, looks_right in ((["--format", "mkv"], lambda d: d.startswith(MATROSKA)),
                                  (["--format", "ts"], lambda d: d[0] == TS_SYNC)):
            with self.subTest(form=form):
                result = self.cli(*form, "-o", "-", "rec.pva")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(looks_right(result.stdout))

    def test_standard_input_into_a_container(self):
        result = self.cli("-o", "out.ts", "-", input=SAMPLE_BYTES)
        self.assertEqual((result.returncode, result.stderr), (0, 'standard input: converted to "out.ts"; 3.746 s\n'))


class UsageErrors(CliCase):
    CASES = [
        (["--format", "avi", "rec.pva"], 'unknown format "avi"; choose mkv, mp4, ts or dvd'),
        (["rec.pva", "--format"], "option --format needs a format: mkv, mp4, ts or dvd"),
        (["--format", "mkv", "--format", "ts", "rec.pva"], "--format given more than once"),
        (["--format", "mp4", "-o", "-", "rec.pva"],
         "MP4 cannot go to standard output: it is finished by going back into the file; use --format mkv or ts"),
        (["--demux", "-o", "-", "rec.pva"], "--demux writes two files, which cannot both go to standard output"),
        (["--demux", "--m2v", "rec.pva"], "--m2v, --demux and --format each choose the output: give one of them"),
        (["--demux", "--format", "mkv", "rec.pva"],
         "--m2v, --demux and --format each choose the output: give one of them"),
        (["--no-faststart", "--format", "mkv", "rec.pva"], "--no-faststart goes with the MP4 output"),
        (["--no-faststart", "rec.pva"], "--no-faststart goes with the MP4 output"),
        (["--info", "--demux", "rec.pva"],
         "--info converts nothing: it takes neither --m2v, --demux, --format, --dvd-chapters, --keep, --remove, "
         "--edl, -o, -d nor -n"),
    ]

    def test_each_is_refused_with_status_2(self):
        for args, message in self.CASES:
            with self.subTest(args=args):
                result = self.cli(*args)
                self.assertEqual(result.returncode, 2)
                self.assertTrue(result.stderr.startswith(f"korvane-cli: {message}\nUsage: "), result.stderr)


if __name__ == "__main__":
    unittest.main()
