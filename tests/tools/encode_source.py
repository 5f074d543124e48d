#!/usr/bin/env python3
"""Encodes a short MPEG-2 program stream from ffmpeg's synthetic sources: MPEG-2 video with
B-frames and MP2 audio at 48 kHz, as a broadcast recording would carry them."""

import argparse
import subprocess
import sys

STANDARDS = {
    # picture source, size, frame rate, GOP length, tone in Hz (prime: no two audio frames alike within 3 s)
    "pal": ("testsrc", "720x576", "25", 12, 443),
    "ntsc": ("smptebars", "720x480", "30000/1001", 15, 997),
}


def encode_command(standard: str, seconds: float, output: str, aspect: str | None = None,
                   max_rate: str | None = None) -> list[str]:
    picture, size, rate, gop, tone = STANDARDS[standard]
    # A display aspect ratio and a maximum bit rate go into the sequence header.
    shape = (["-aspect", aspect] if aspect else []) + (["-maxrate", max_rate, "-bufsize", "1835k"] if max_rate else [])
    return [
        "ffmpeg", "-nostdin", "-v", "error", "-y",
        "-f", "lavfi", "-i", f"{picture}=size={size}:rate={rate}:duration={seconds}",
        "-f", "lavfi", "-i", f"sine=frequency={tone}:sample_rate=48000:duration={seconds}",
        "-c:v", "mpeg2video", "-pix_fmt", "yuv420p", "-b:v", "4M", "-g", str(gop), "-bf", "2", *shape,
        "-c:a", "mp2", "-b:a", "192k", "-ar", "48000", "-ac", "2",
        "-fflags", "+bitexact", "-flags", "+bitexact",
        "-f", "vob", output,
    ]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("standard", choices=sorted(STANDARDS))
    parser.add_argument("seconds", type=float)
    parser.add_argument("output", help="the program stream to write")
    parser.add_argument("--aspect", help="display aspect ratio, such as 16:9 (default: square samples)")
    parser.add_argument("--max-rate", help="maximum video bit rate, such as 6M (default: none given)")
    args = parser.parse_args()
    command = encode_command(args.standard, args.seconds, args.output, args.aspect, args.max_rate)
    return subprocess.run(command).returncode


if __name__ == "__main__":
    sys.exit(main())
