"""What korvane-cli says about each input and how it exits: one line per input, beginning with
the input's name, in the command line's own words."""

import os
import unittest

from cli_support import END_CODE, CliCase, pva_packet, recording, video_packet

REC = recording()
# A packet whose header lacks the sync bytes, after two whole units of the recording.
DAMAGED_AT = len(recording(2))
DAMAGED = recording(2) + b"XV" + bytes(30)
OVERSIZED = recording(2) + bytes([0x41, 0x56, 1, 0, 0x55, 0, 0x17, 0xF9]) + bytes(100)  # payloadLength 6137
CUT_IN_HEADER = REC + b"AV\x01"
CUT_IN_PAYLOAD = REC + video_packet(99999, bytes(500))[:300]


class MessageTable(CliCase):
    """Each case: files in the folder, arguments, exit status, the exact lines on standard error,
    and which outputs exist afterwards."""

    CASES = [
        ("converted", {"rec.pva": REC}, ["rec.pva"], 0,
         ['rec.pva: converted to "rec.pva.mpg"; 0.120 s'], ["rec.pva.mpg"]),
        ("converted, elementary stream", {"rec.pva": REC}, ["--m2v", "rec.pva"], 0,
         ['rec.pva: converted to "rec.pva.m2v"; 0.120 s'], ["rec.pva.m2v"]),
        ("cut inside a header", {"cut.pva": CUT_IN_HEADER}, ["cut.pva"], 0,
         ['cut.pva: converted to "cut.pva.mpg"; warning: cut short inside a packet header, '
          'its last 3 bytes were left out; 0.120 s'], ["cut.pva.mpg"]),
        ("cut inside a payload", {"cut.pva": CUT_IN_PAYLOAD}, ["--m2v", "cut.pva"], 0,
         ['cut.pva: converted to "cut.pva.m2v"; warning: cut short inside its last packet, '
          'whose 300 bytes were converted, none left out; 0.120 s'], ["cut.pva.m2v"]),
        ("bad sync", {"bad.pva": DAMAGED}, ["bad.pva"], 1,
         [f'bad.pva: stopped at a damaged packet at byte {DAMAGED_AT}; "bad.pva.mpg" holds everything before it; 0.040 s'],
         ["bad.pva.mpg"]),
        ("oversized packet", {"big.pva": OVERSIZED}, ["--m2v", "big.pva"], 1,
         [f'big.pva: stopped at a damaged packet at byte {DAMAGED_AT}; "big.pva.m2v" holds everything before it; 0.040 s'],
         ["big.pva.m2v"]),
        ("picture", {"pic.png": b"\x89PNG\r\n\x1a\n" + bytes(100)}, ["pic.png"], 1,
         ["pic.png: not a PVA recording"], []),
        ("stream id 3 first", {"odd.pva": pva_packet(3, 0, bytes(10)) + REC}, ["odd.pva"], 1,
         ["odd.pva: not a PVA recording"], []),
        ("oversized first packet", {"odd.pva": OVERSIZED[DAMAGED_AT:]}, ["odd.pva"], 1,
         ["odd.pva: not a PVA recording"], []),
        ("empty", {"empty.pva": b""}, ["empty.pva"], 1, ["empty.pva: holds no PVA packets"], []),
        ("a header cut short alone", {"stub.pva": b"AV\x02\x00\x55"}, ["--m2v", "stub.pva"], 1,
         ["stub.pva: holds no PVA packets"], []),
        ("missing", {}, ["nosuch.pva"], 1,
         ['nosuch.pva: cannot open "nosuch.pva": No such file or directory'], []),
        ("missing, elementary stream", {}, ["--m2v", "nosuch.pva"], 1,
         ['nosuch.pva: cannot open "nosuch.pva": No such file or directory'], []),
        ("a folder", {"dir.pva/x": b""}, ["dir.pva"], 1,
         ['dir.pva: cannot open "dir.pva": Is a directory'], []),
        ("no output folder", {"rec.pva": REC}, ["-o", "nodir/out.mpg", "rec.pva"], 1,
         ['rec.pva: cannot create "nodir/out.mpg": No such file or directory'], []),
        ("a folder as output takes the output in", {"rec.pva": REC, "sub/x": b""}, ["-o", "sub", "rec.pva"], 0,
         ['rec.pva: converted to "sub/rec.pva.mpg"; 0.120 s'], []),
        ("a full device", {"rec.pva": REC}, ["--m2v", "-o", "/dev/full", "rec.pva"], 1,
         ['rec.pva: cannot write "/dev/full": No space left on device'], []),
        ("quiet and converted", {"rec.pva": REC}, ["-q", "rec.pva"], 0, [], ["rec.pva.mpg"]),
        ("quiet and failed", {}, ["-q", "nosuch.pva"], 1,
         ['nosuch.pva: cannot open "nosuch.pva": No such file or directory'], []),
    ]

    def test_cases(self):
        for name, files, args, status, lines, outputs in self.CASES:
            with self.subTest(name):
                self.new_folder()
                for file, data in files.items():
                    self.write(file, data)
                if "/dev/full" in args and not os.path.exists("/dev/full"):
                    continue
                result = self.cli(*args)
                self.assertEqual(result.stderr.splitlines(), lines)
                self.assertEqual(result.returncode, status)
                self.assertEqual(result.stdout, b"")
                given = {file.split("/")[0] for file in files}
                self.assertEqual(sorted(set(self.listing()) - given), sorted(outputs))
                self.assert_no_dialog_texts(result.stderr)


class Outputs(CliCase):
    def test_output_of_a_damaged_recording_holds_all_before_the_damage_and_is_finished(self):
        self.write("bad.pva", DAMAGED)
        self.write("good.pva", recording(2))
        for mode, extension in (([], ".mpg"), (["--m2v"], ".m2v")):
            with self.subTest(mode=mode):
                self.cli(*mode, "bad.pva")
                self.assertEqual(self.read("bad.pva" + extension), self.convert_file("good.pva", *mode))
                self.assertEqual(self.read("bad.pva" + extension)[-4:], END_CODE)

    def test_a_format_error_alone_fails_the_command(self):
        # The only input stops at a damaged packet: nothing else sets the exit status.
        self.write("bad.pva", DAMAGED)
        for mode in ([], ["--m2v"]):
            with self.subTest(mode=mode):
                self.assertEqual(self.cli(*mode, "bad.pva").returncode, 1)


if __name__ == "__main__":
    unittest.main()
