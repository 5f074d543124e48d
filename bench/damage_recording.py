#!/usr/bin/env python3
"""Makes a damaged copy of a long PVA recording, for the bench's mending way.

Reception damage goes in at a few places spread over the recording, taking
turns: a stretch of packets lost (both streams: the counters jump, pictures
and audio frames lose data, the audio gap is filled with silence), junk bytes
between two packets (skipped by the resync search), a packet recorded twice
(dropped by the counter check). The rest of the recording is copied as it is,
so a conversion of the copy does the same work as one of the original plus
the mending.
"""

import argparse
import sys

from make_long_recording import packets

KINDS = ("lose", "junk", "repeat")
LOST_PACKETS = 20  # about a seventh of a second of this recording
JUNK_BYTES = 500


def damage_points(data, places):
    """The packet offsets where damage goes, evenly spread, none at the start or the end."""
    offsets = [at for at, _ in packets(data)]
    return [offsets[len(offsets) * (i + 1) // (places + 1)] for i in range(places)]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("source")
    parser.add_argument("output")
    parser.add_argument("--places", type=int, default=9, help="how many places are damaged")
    args = parser.parse_args()

    with open(args.source, "rb") as f:
        data = memoryview(f.read())
    told = {kind: 0 for kind in KINDS}
    at = 0
    with open(args.output, "wb") as out:
        for i, point in enumerate(damage_points(data, args.places)):
            kind = KINDS[i % len(KINDS)]
            out.write(data[at:point])
            at = point
            if kind == "lose":
                for _ in range(LOST_PACKETS):
                    at += 8 + (data[at + 6] << 8 | data[at + 7])
            elif kind == "junk":
                out.write(bytes((0x41 + n) & 0xFF for n in range(JUNK_BYTES)))
            else:
                length = 8 + (data[at + 6] << 8 | data[at + 7])
                out.write(data[at:at + length])
            told[kind] += 1
        out.write(data[at:])
    print(f"{args.output}: {told['lose']} x {LOST_PACKETS} packets lost, {told['junk']} x {JUNK_BYTES} junk bytes, "
          f"{told['repeat']} packets recorded twice", file=sys.stderr)


if __name__ == "__main__":
    main()
