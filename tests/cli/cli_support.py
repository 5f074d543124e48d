"""What the command-line tests share: PVA recordings made here, a folder per test, running
korvane-cli as a real process."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

CLI = os.environ.get("KORVANE_CLI", "korvane-cli")
SAMPLE = Path(__file__).resolve().parents[2] / "samples" / "testcard-pal.pva"
END_CODE = bytes([0x00, 0x00, 0x01, 0xB9])
# Texts of the dialog, which the command line never prints.
DIALOG_TEXTS = ("FormatFehler", "Format Error", "File Error", "Ready!", "Cannot open")


def pva_packet(stream_id, flags, payload):
    return bytes([0x41, 0x56, stream_id, 0, 0x55, flags, len(payload) >> 8, len(payload) & 0xFF]) + payload


def pts_field(pts):
    """The 5-byte PTS of a PES header, '0010' prefix and marker bits (ISO/IEC 13818-1)."""
    return bytes([0x21 | ((pts >> 29) & 0x0E), (pts >> 22) & 0xFF, ((pts >> 14) & 0xFE) | 1,
                  (pts >> 7) & 0xFF, ((pts << 1) & 0xFE) | 1])


def audio_packet(pts, data):
    """An audio PVA packet holding a whole MPEG audio PES packet with a PTS."""
    pes = b"\x00\x00\x01\xC0" + (len(data) + 8).to_bytes(2, "big") + b"\x80\x80\x05" + pts_field(pts) + data
    return pva_packet(2, 0x10, pes)


def video_packet(pts, data):
    return pva_packet(1, 0x10, (pts & 0xFFFFFFFF).to_bytes(4, "big") + data)


def video_continuation(data):
    return pva_packet(1, 0, data)


def pattern(length, seed):
    return bytes((seed + i * 7) & 0xFF for i in range(length))


def recording(units=4):
    """A small recording: per 40 ms an audio PES packet, a time-stamped video packet and a
    continuation, so both conversions have something to write."""
    audio, video, more = pattern(600, 1), pattern(3000, 2), pattern(5000, 3)
    return b"".join(audio_packet(90000 + i * 3600, audio) + video_packet(90000 + i * 3600, video) +
                    video_continuation(more) for i in range(units))


def large_recording(megabytes):
    """A recording of about the given size, made at once: four seconds of packets, again and
    again (the converter takes time stamps that start over as they come)."""
    block = recording(units=100)
    return block * (megabytes * 1_000_000 // len(block) + 1)


class CliCase(unittest.TestCase):
    """A test with a folder of its own, in which korvane-cli runs."""

    def setUp(self):
        self.new_folder()

    def new_folder(self):
        """Moves the test to an empty folder of its own, as for each case of a table."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.dir = Path(folder.name)

    def write(self, name, data):
        path = self.dir / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        return name

    def read(self, name):
        return (self.dir / name).read_bytes()

    def listing(self):
        """Every name in the folder, hidden ones included."""
        return sorted(os.listdir(self.dir))

    def cli(self, *args, stdout=subprocess.PIPE, timeout=60, **options):
        """Runs korvane-cli in the test's folder; stdout as bytes, stderr as text."""
        result = subprocess.run([CLI, *args], cwd=self.dir, stdout=stdout, stderr=subprocess.PIPE,
                                timeout=timeout, **options)
        result.stderr = result.stderr.decode()
        return result

    def convert_file(self, name, *options):
        """The output of a plain file-to-file conversion, to compare other ways with."""
        out = f".reference-{len(os.listdir(self.dir))}"
        result = self.cli(*options, "-o", out, name)
        self.assertEqual(result.returncode, 0, result.stderr)
        data = self.read(out)
        (self.dir / out).unlink()
        return data

    def assert_no_dialog_texts(self, stderr):
        for text in DIALOG_TEXTS:
            self.assertNotIn(text, stderr)
