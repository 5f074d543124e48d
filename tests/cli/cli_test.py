"""The command-line front end: names, messages, exit status, batch use."""

import os
import subprocess
import tempfile
import unittest

CLI = os.environ.get("KORVANE_CLI", "korvane-cli")
END_CODE = bytes([0x00, 0x00, 0x01, 0xB9])


def pva_packet(stream_id, flags, payload):
    return bytes([0x41, 0x56, stream_id, 0, 0x55, flags, len(payload) >> 8, len(payload) & 0xFF]) + payload


def video_with_pts(pts, data):
    return pva_packet(1, 0x10, pts.to_bytes(4, "big") + data)


class CliTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def cli(self, *args):
        return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=60)

    def test_version_and_help(self):
        result = self.cli("--version")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.strip(), "korvane-cli 1.0.0.1")
        result = self.cli("--help")
        self.assertEqual(result.returncode, 0)
        self.assertIn("--m2v", result.stdout)

    def test_usage_errors_exit_2(self):
        rec = self.write("rec.pva", b"")
        for args in ([], ["--bogus", rec], ["-o", self.path("x"), rec, rec], ["-o"]):
            with self.subTest(args=args):
                result = self.cli(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("Usage:", result.stderr)

    def test_m2v_writes_beside_the_input_and_says_ready(self):
        data = bytes(range(200))
        rec = self.write("rec.pva", video_with_pts(9000, data) + pva_packet(2, 0x10, b"\x00" * 20))
        result = self.cli("--m2v", rec)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("rec.pva.m2v"), data + END_CODE)
        self.assertEqual(result.stderr, f"{rec}: Ready! 0.000 s\n", "no progress bar when stderr is no terminal")
        self.assertEqual(result.stdout, "")

    def test_program_stream_is_the_default_and_o_renames(self):
        rec = self.write("rec.pva", b"")
        self.assertEqual(self.cli(rec).returncode, 0)
        self.assertEqual(self.read("rec.pva.mpg"), END_CODE)
        self.assertEqual(self.cli("-o", self.path("other.mpg"), rec).returncode, 0)
        self.assertEqual(self.read("other.mpg"), END_CODE)

    def test_failures_exit_1_and_batch_goes_on(self):
        bad = self.write("bad.pva", b"XV" + bytes(20))
        good = self.write("good.pva", b"")
        missing = self.path("missing.pva")
        result = self.cli(bad, missing, good)
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"{bad}: FormatFehler\n{bad}: Ready! no time stamps; damage: no packet sync at byte 0, "
                      "nothing read after it\n", result.stderr)
        self.assertIn(f'{missing}: Cannot open PVA input file:\n"{missing}"\n', result.stderr)
        self.assertIn(f"{good}: Ready! no time stamps\n", result.stderr)
        self.assertEqual(self.read("bad.pva.mpg"), END_CODE, "the output is still finished")
        self.assertEqual(self.read("good.pva.mpg"), END_CODE)

    @unittest.skipUnless(os.path.exists("/dev/full"), "no /dev/full")
    def test_file_error_names_operation_file_and_reason(self):
        rec = self.write("rec.pva", video_with_pts(1, bytes(100)))
        result = self.cli("--m2v", "-o", "/dev/full", rec)
        self.assertEqual(result.returncode, 1)
        self.assertIn('Writing to "/dev/full" failed: No space left on device', result.stderr)
        self.assertNotIn("Ready!", result.stderr)

    def test_refuses_to_overwrite_the_input(self):
        content = video_with_pts(1, bytes(100))
        rec = self.write("rec.pva", content)
        result = self.cli("-o", rec, rec)
        self.assertEqual(result.returncode, 1)
        self.assertIn("is the input itself", result.stderr)
        self.assertEqual(self.read("rec.pva"), content)


if __name__ == "__main__":
    unittest.main()
