#!/usr/bin/env python3
"""Encodes a short MPEG-2 program stream from ffmpeg's synthetic sources: MPEG-2 video with
B-frames and MP2 audio at 48 kHz, as a broadcast recording would carry them.

--unique gives every frame content of its own, so that any output frame can be found in the
source by its bytes: the test pattern shows its time to the hundredth of a second (every picture
decodes to a picture of its own) and the audio is seeded noise (no two audio frames alike).
Groups of pictures are long and open, with two B-pictures between anchors, as in broadcasts.
--truth FILE also writes the source's ground truth (ground_truth.py) beside it.

Example: python3 encode_source.py pal 4 pal.mpg --unique --truth pal.truth.json
"""

import argparse
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import ground_truth  # noqa: E402

STANDARDS = {
    # picture source, size, frame rate, GOP length, tone in Hz (prime: no two audio frames alike within 3 s)
    "pal": ("testsrc", "720x576", "25", 12, 443),
    "ntsc": ("smptebars", "720x480", "30000/1001", 15, 997),
}
# A clock to the hundredth of a second on the test pattern; noise seeded for repeatable sources.
UNIQUE_PICTURE = "testsrc"
UNIQUE_PICTURE_OPTIONS = ":decimals=2"
UNIQUE_SOUND = "anoisesrc=amplitude=0.25:seed=7"


def encode_command(standard: str, seconds: float, output: str, aspect: str | None = None,
                   max_rate: str | None = None, unique: bool = False) -> list[str]:
    picture, size, rate, gop, tone = STANDARDS[standard]
    picture_options = ""
    sound = f"sine=frequency={tone}"
    if unique:
        picture, picture_options, sound = UNIQUE_PICTURE, UNIQUE_PICTURE_OPTIONS, UNIQUE_SOUND
    # A display aspect ratio and a maximum bit rate go into the sequence header.
    shape = (["-aspect", aspect] if aspect else []) + (["-maxrate", max_rate, "-bufsize", "1835k"] if max_rate else [])
    return [
        "ffmpeg", "-nostdin", "-v", "error", "-y",
        "-f", "lavfi", "-i", f"{picture}=size={size}:rate={rate}:duration={seconds}{picture_options}",
        "-f", "lavfi", "-i", f"{sound}:sample_rate=48000:duration={seconds}",
        "-c:v", "mpeg2video", "-pix_fmt", "yuv420p", "-b:v", "4M", "-g", str(gop), "-bf", "2", *shape,
        "-c:a", "mp2", "-b:a", "192k", "-ar", "48000", "-ac", "2",
        # One encoding thread: mpeg2video cuts its slices by the thread count, so
        # a source made on another machine would hold other bytes.
        "-threads", "1", "-fflags", "+bitexact", "-flags", "+bitexact",
        "-f", "vob", output,
    ]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("standard", choices=sorted(STANDARDS))
    parser.add_argument("seconds", type=float)
    parser.add_argument("output", help="the program stream to write")
    parser.add_argument("--aspect", help="display aspect ratio, such as 16:9 (default: square samples)")
    parser.add_argument("--max-rate", help="maximum video bit rate, such as 6M (default: none given)")
    parser.add_argument("--unique", action="store_true", help="every picture and audio frame unlike any other")
    parser.add_argument("--truth", help="also write the source's ground truth (JSON) here")
    args = parser.parse_args()
    command = encode_command(args.standard, args.seconds, args.output, args.aspect, args.max_rate, args.unique)
    encoded = subprocess.run(command).returncode
    if encoded != 0 or not args.truth:
        return encoded
    try:
        ground_truth.write(ground_truth.from_file(Path(args.output)), Path(args.truth))
    except ground_truth.TruthError as error:
        print(f"{args.output}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
