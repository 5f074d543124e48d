#!/usr/bin/env python3
"""Makes a long PVA recording by playing a short one again and again.

Each repetition shifts every audio and video time stamp on by the length of the
recording and carries each stream's packet counter on from the repetition
before, so the result is one continuous recording of the requested size, as a
receiver would have written it over hours, with no damage for mending to find.
"""

import argparse
import sys

PTS_MASK = (1 << 33) - 1


def packets(data):
    at = 0
    while at + 8 <= len(data):
        if data[at] != 0x41 or data[at + 1] != 0x56:
            raise ValueError(f"no PVA sync at offset {at}")
        length = 8 + (data[at + 6] << 8 | data[at + 7])
        yield at, length
        at += length


def read_pes_pts(b, o):
    return ((b[o] & 0x0E) << 29) | (b[o + 1] << 22) | ((b[o + 2] & 0xFE) << 14) | (b[o + 3] << 7) | (b[o + 4] >> 1)


def write_pes_pts(b, o, pts):
    pts &= PTS_MASK
    b[o] = (b[o] & 0xF0) | ((pts >> 29) & 0x0E) | 1
    b[o + 1] = (pts >> 22) & 0xFF
    b[o + 2] = ((pts >> 14) & 0xFE) | 1
    b[o + 3] = (pts >> 7) & 0xFF
    b[o + 4] = ((pts << 1) & 0xFE) | 1


def audio_pts_offsets(data):
    """Offsets of the PTS fields of audio PES headers that begin a PVA packet."""
    for at, length in packets(data):
        p = at + 8
        if data[at + 2] == 2 and data[at + 5] & 0x10 and length >= 8 + 14 \
                and data[p:p + 3] == b"\x00\x00\x01" and data[p + 3] >= 0xC0 and data[p + 7] & 0x80:
            yield p + 9


def video_pts_offsets(data):
    for at, length in packets(data):
        if data[at + 2] == 1 and data[at + 5] & 0x10 and length >= 12:
            yield at + 8


def recording_span(data):
    stamps = [read_pes_pts(data, o) for o in audio_pts_offsets(data)]
    if len(stamps) < 2:
        raise ValueError("the recording needs at least two audio time stamps")
    step = stamps[-1] - stamps[-2]
    return stamps[-1] - stamps[0] + step


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("source")
    parser.add_argument("output")
    parser.add_argument("--size-mb", type=int, default=1100, help="at least this many MB (10^6 bytes)")
    args = parser.parse_args()

    with open(args.source, "rb") as f:
        source = f.read()
    span = recording_span(source)
    audio = list(audio_pts_offsets(source))
    video = list(video_pts_offsets(source))
    repeats = -(-args.size_mb * 1_000_000 // len(source))

    chunk = bytearray(source)
    base_audio = [read_pes_pts(source, o) for o in audio]
    base_video = [int.from_bytes(source[o:o + 4], "big") for o in video]
    # The counter (header byte 3) of each stream's packets, and how far a repetition moves it on.
    counters = {stream: [at + 3 for at, _ in packets(source) if source[at + 2] == stream] for stream in (1, 2)}
    base_counters = {stream: [source[o] for o in offsets] for stream, offsets in counters.items()}
    with open(args.output, "wb") as out:
        for i in range(repeats):
            shift = i * span
            for o, pts in zip(audio, base_audio):
                write_pes_pts(chunk, o, pts + shift)
            for o, pts in zip(video, base_video):
                chunk[o:o + 4] = ((pts + shift) & 0xFFFFFFFF).to_bytes(4, "big")
            for stream, offsets in counters.items():
                step = i * len(offsets)
                for o, counter in zip(offsets, base_counters[stream]):
                    chunk[o] = (counter + step) & 0xFF
            out.write(chunk)
    print(f"{args.output}: {repeats} x {len(source)} bytes, {repeats * span / 90000 / 3600:.2f} hours", file=sys.stderr)


if __name__ == "__main__":
    main()
