"""Recordings that DVD-Video does not take, encoded by ffmpeg in that format and wrapped into PVA:
korvane-cli --format dvd refuses each with one line saying what DVD does not allow and what it
would need, exits 1 and leaves no file behind; the formats next to them that DVD takes
convert."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOLS = Path(__file__).resolve().parents[1] / "tools"
CLI = os.environ.get("KORVANE_CLI", "korvane-cli")

# name, ffmpeg video size, rate, aspect, video options, audio codec and rate, expected line (None: converts)
CASES = [
    ("width", "544x576", "25", "4:3", [], "mp2", 48000,
     "544x576 is not a DVD-Video size; DVD needs 720, 704 or 352 wide"),
    ("height", "720x540", "25", "4:3", [], "mp2", 48000,
     "720x540 is not a DVD-Video size; DVD needs 576 or 480 lines (288 or 240 at 352 wide)"),
    ("frame_rate", "720x576", "30000/1001", "4:3", [], "mp2", 48000,
     "576 lines at 29.97 fps are not DVD-Video; DVD needs 576 lines at 25 fps or 480 at 29.97"),
    ("square_samples", "720x576", "25", None, [], "mp2", 48000,
     "aspect 5:4 is not DVD-Video; DVD needs 4:3 or 16:9"),
    ("wide_at_352", "352x288", "25", "16:9", [], "mp2", 48000,
     "16:9 at 352x288 is not DVD-Video; DVD takes 16:9 only at 720 or 704 wide"),
    ("bit_rate", "720x576", "25", "4:3", ["-b:v", "12M", "-maxrate", "15M", "-bufsize", "1835k"], "mp2", 48000,
     "video at 15.0 Mbit/s is not DVD-Video; DVD allows 9.8 Mbit/s at most"),
    ("sample_rate", "720x576", "25", "4:3", [], "mp2", 44100,
     "audio at 44.1 kHz is not DVD-Video; DVD needs MPEG audio at 48 kHz"),
    ("layer_3", "720x576", "25", "4:3", [], "libmp3lame", 48000,
     "MPEG audio Layer III is not DVD-Video audio; DVD needs MPEG-1 Layer II at 48 kHz"),
    ("ntsc_704_wide", "704x480", "30000/1001", "16:9", [], "mp2", 48000, None),
    ("pal_352_half", "352x576", "25", "4:3", [], "mp2", 48000, None),
    ("pal_352x288", "352x288", "25", "4:3", [], "mp2", 48000, None),
]


def encode(folder: Path, size, rate, aspect, video_options, audio_codec, sample_rate) -> Path:
    source = folder / "source.mpg"
    command = ["ffmpeg", "-nostdin", "-v", "error", "-y",
               "-f", "lavfi", "-i", f"testsrc=size={size}:rate={rate}:duration=1",
               "-f", "lavfi", "-i", f"sine=frequency=443:sample_rate={sample_rate}:duration=1",
               "-c:v", "mpeg2video", "-pix_fmt", "yuv420p", "-g", "12", "-bf", "2", *video_options,
               *(["-aspect", aspect] if aspect else []),
               "-c:a", audio_codec, "-b:a", "128k", "-ac", "2", "-f", "vob", str(source)]
    subprocess.run(command, check=True)
    recording = folder / "rec.pva"
    subprocess.run([sys.executable, "-B", str(TOOLS / "pva_writer.py"), str(source), str(recording)], check=True)
    source.unlink()
    return recording


class Refusals(unittest.TestCase):
    def test_each_format(self):
        for name, size, rate, aspect, video_options, audio, sample_rate, line in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                work = Path(folder)
                encode(work, size, rate, aspect, video_options, audio, sample_rate)
                result = subprocess.run([CLI, "--format", "dvd", "rec.pva"], cwd=work, capture_output=True, text=True,
                                        stdin=subprocess.DEVNULL)
                names = sorted(p.name for p in work.iterdir())
                if line is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(names, ["rec.pva", "rec.pva.dvdauthor.xml", "rec.pva.vob"])
                    continue
                self.assertEqual((result.returncode, result.stderr), (1, f"rec.pva: {line}; no output made\n"))
                self.assertEqual(names, ["rec.pva"])


if __name__ == "__main__":
    unittest.main()
