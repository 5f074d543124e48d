"""--format dvd on the command line: how the VOB and its control file are named and chosen,
what the line says, and that the control file and the VOB are safe outputs like any other."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from xml.etree import ElementTree

TOOLS = Path(__file__).resolve().parents[1] / "tools"
sys.path.insert(0, str(TOOLS))

from encode_source import encode_command  # noqa: E402

CLI = os.environ.get("KORVANE_CLI", "korvane-cli")


def setUpModule():
    global FIXTURES
    FIXTURES = Path(tempfile.mkdtemp())
    subprocess.run(encode_command("pal", 1, str(FIXTURES / "source.mpg"), aspect="4:3"), check=True)
    subprocess.run([sys.executable, "-B", str(TOOLS / "pva_writer.py"), str(FIXTURES / "source.mpg"),
                    str(FIXTURES / "rec.pva"), "--split-audio"], check=True)


def tearDownModule():
    shutil.rmtree(FIXTURES)


class DvdCase(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp())
        shutil.copy(FIXTURES / "rec.pva", self.folder / "rec.pva")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def cli(self, *args):
        return subprocess.run([CLI, *args], cwd=self.folder, capture_output=True, text=True, stdin=subprocess.DEVNULL)

    def listing(self):
        return sorted(p.name for p in self.folder.iterdir())

    def control(self, name):
        root = ElementTree.parse(self.folder / name).getroot()
        return root.get("dest"), root.find("titleset/titles/pgc/vob").get("file")


class Naming(DvdCase):
    def test_the_vob_and_the_control_file_beside_the_input(self):
        result = self.cli("--format", "dvd", "--dvd-chapters", "0.01", "rec.pva")
        self.assertEqual((result.returncode, result.stderr),
                         (0, 'rec.pva: converted to "rec.pva.vob" and "rec.pva.dvdauthor.xml"; 2 chapters; 1.008 s\n'))
        self.assertEqual(self.listing(), ["rec.pva", "rec.pva.dvdauthor.xml", "rec.pva.vob"])
        self.assertEqual(self.control("rec.pva.dvdauthor.xml"), ("rec.pva.dvd", "rec.pva.vob"))

    def test_an_output_ending_in_vob_chooses_dvd(self):
        (self.folder / "out").mkdir()
        result = self.cli("-o", "out/Film.VOB", "rec.pva")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(p.name for p in (self.folder / "out").iterdir()), ["Film.VOB", "Film.dvdauthor.xml"])
        self.assertEqual(self.control("out/Film.dvdauthor.xml"), ("Film.dvd", "Film.VOB"))

    def test_any_name_xml_can_hold_is_written_escaped(self):
        name = "Tatort & \"Krimi\" <1> – l'été.vob"
        result = self.cli("-o", name, "rec.pva")
        self.assertEqual(result.returncode, 0, result.stderr)
        control = name[:-4] + ".dvdauthor.xml"
        self.assertEqual(self.control(control), (name[:-4] + ".dvd", name))
        authored = subprocess.run(["dvdauthor", "-x", control], cwd=self.folder, capture_output=True, text=True)
        self.assertEqual(authored.returncode, 0, authored.stderr)
        self.assertTrue((self.folder / (name[:-4] + ".dvd") / "VIDEO_TS" / "VTS_01_1.VOB").exists())

    def test_a_name_xml_cannot_hold_is_refused(self):
        result = self.cli("-o", "bell\x07.vob", "rec.pva")
        self.assertEqual((result.returncode, result.stderr),
                         (1, 'rec.pva: the name "bell\x07.vob" cannot stand in dvdauthor\'s XML control file; '
                             "choose another with -o; no output made\n"))
        self.assertEqual(self.listing(), ["rec.pva"])


class SafeOutputs(DvdCase):
    def test_a_refused_recording_leaves_existing_outputs_as_they_were(self):
        subprocess.run(encode_command("pal", 1, str(self.folder / "square.mpg")), check=True)
        subprocess.run([sys.executable, "-B", str(TOOLS / "pva_writer.py"), str(self.folder / "square.mpg"),
                        str(self.folder / "sq.pva")], check=True)
        (self.folder / "sq.pva.vob").write_bytes(b"old")
        (self.folder / "sq.pva.dvdauthor.xml").write_bytes(b"older")
        result = self.cli("--format", "dvd", "sq.pva")
        self.assertEqual((result.returncode, result.stderr),
                         (1, "sq.pva: aspect 5:4 is not DVD-Video; DVD needs 4:3 or 16:9; no output made\n"))
        self.assertEqual((self.folder / "sq.pva.vob").read_bytes(), b"old")
        self.assertEqual((self.folder / "sq.pva.dvdauthor.xml").read_bytes(), b"older")
        self.assertEqual(self.listing(), ["rec.pva", "sq.pva", "sq.pva.dvdauthor.xml", "sq.pva.vob", "square.mpg"])

    def test_no_clobber_skips_when_the_control_file_exists(self):
        (self.folder / "rec.pva.dvdauthor.xml").write_bytes(b"mine")
        result = self.cli("-n", "--format", "dvd", "rec.pva")
        self.assertEqual((result.returncode, result.stderr), (0, 'rec.pva: skipped: "rec.pva.dvdauthor.xml" exists\n'))
        self.assertEqual(self.listing(), ["rec.pva", "rec.pva.dvdauthor.xml"])

    def test_an_input_that_is_another_inputs_control_file_is_refused(self):
        shutil.copy(self.folder / "rec.pva", self.folder / "rec.pva.dvdauthor.xml")
        result = self.cli("-j", "2", "--format", "dvd", "rec.pva", "rec.pva.dvdauthor.xml")
        self.assertEqual((result.returncode, result.stderr),
                         (2, 'korvane-cli: "rec.pva.dvdauthor.xml" is the output of "rec.pva"; nothing converted\n'))
        self.assertEqual(self.listing(), ["rec.pva", "rec.pva.dvdauthor.xml"])


class UsageErrors(DvdCase):
    CASES = [
        (["--format", "dvd", "-o", "-", "rec.pva"],
         "--format dvd writes two files, the VOB and its dvdauthor control file, which cannot both go to standard "
         "output"),
        (["--dvd-chapters", "5", "rec.pva"], "--dvd-chapters goes with --format dvd"),
        (["--format", "dvd", "--dvd-chapters", "-1", "rec.pva"],
         '--dvd-chapters takes minutes from 0 to 1440, such as 5 or 0.5, not "-1"'),
        (["--format", "dvd", "--dvd-chapters", "5", "--dvd-chapters", "5", "rec.pva"],
         "--dvd-chapters given more than once"),
        (["--demux", "-o", "x.vob", "--dvd-chapters", "1", "rec.pva"], "--dvd-chapters goes with --format dvd"),
    ]

    def test_each_is_refused_with_status_2(self):
        for args, message in self.CASES:
            with self.subTest(args=args):
                result = self.cli(*args)
                self.assertEqual(result.returncode, 2)
                self.assertTrue(result.stderr.startswith(f"korvane-cli: {message}\nUsage: "), result.stderr)


if __name__ == "__main__":
    unittest.main()
