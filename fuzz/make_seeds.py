#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: small hand-made PVA recordings that
reach each path of the converter and, with --real-content, windows cut at packet
boundaries from real recordings that the test tools make (MPEG-2 video and MP2
audio encoded by ffmpeg, wrapped into PVA).

Header byte 3 of a packet steers the packet-level targets: 0xEE stands for an
end-of-stream call, 0x52 hands the packet on 1 + byte 4 times.
"""

import argparse
import subprocess
import sys
import tempfile
from pathlib import Path

TOOLS = Path(__file__).resolve().parent.parent / "tests" / "tools"
sys.path.insert(0, str(TOOLS))

import mpeg_ps  # noqa: E402
import pva_format as pva  # noqa: E402

END_OF_STREAM_MARK = 0xEE
REPEAT_MARK = 0x52
WINDOW = 48 * 1024

# (source standard, writer options): plain, past 2^32 with pre-bytes and split
# audio, audio ahead of its video in a recording that begins mid-stream.
REAL_CONTENT = {
    "pal_plain": ("pal", ["--seed", "1"]),
    "pal_past_2pow32": ("pal", ["--seed", "2", "--pre-bytes", "--split-audio", "--pts-offset", "4294767296"]),
    "ntsc_midstream": ("ntsc", ["--seed", "3", "--pre-bytes", "--skip-packets", "30", "--audio-ahead", "20"]),
}


def packet(stream_id: int, flags: int, payload: bytes, byte3: int = 0, byte4: int = pva.RESERVED_BYTE) -> bytes:
    header = pva.packet_bytes(stream_id, byte3, flags, payload)
    return header[:4] + bytes([byte4]) + header[5:]


def audio_pes(pts: int | None, data: bytes, stream_id: int = 0xC0) -> bytes:
    stamp = mpeg_ps.write_timestamp(0x2, pts) if pts is not None else b""
    length = 3 + len(stamp) + len(data)
    return (b"\x00\x00\x01" + bytes([stream_id, length >> 8, length & 0xFF, 0x81,
                                     0x80 if stamp else 0x00, len(stamp)]) + stamp + data)


def audio(pts: int | None, data: bytes, stream_id: int = 0xC0) -> bytes:
    return packet(pva.STREAM_AUDIO, pva.FLAG_PTS, audio_pes(pts, data, stream_id))


def video(stamp: int | None, data: bytes, pre_bytes: int = 0) -> bytes:
    if stamp is None:
        return packet(pva.STREAM_VIDEO, 0, data)
    return packet(pva.STREAM_VIDEO, pva.FLAG_PTS | pre_bytes, (stamp % (1 << 32)).to_bytes(4, "big") + data)


def frame(n: int, start: int = 0) -> bytes:
    return bytes((start + i) & 0xFF for i in range(n))


def hand_made() -> dict[str, bytes]:
    first = audio(1_000_000, frame(200))
    return {
        "empty": b"",
        "one_audio_pes": first,
        "two_packs": first + video(1_003_600, frame(900), 2) + video(None, frame(1500))
        + audio(1_002_160, frame(200, 7)),
        "split_audio_pes": packet(pva.STREAM_AUDIO, pva.FLAG_PTS, audio_pes(9000, frame(1000))[:300])
        + video(12_600, frame(400)) + packet(pva.STREAM_AUDIO, 0, frame(400, 3))
        + video(None, frame(700)) + packet(pva.STREAM_AUDIO, 0, frame(314, 5)) + audio(11_160, frame(100)),
        "pes_without_pts": first + packet(pva.STREAM_AUDIO, pva.FLAG_PTS, audio_pes(None, frame(150)))
        + video(1_000_000, frame(3000), 3) + audio(1_004_320, frame(200)),
        "surplus_audio": first + packet(pva.STREAM_AUDIO, 0, frame(900)) + audio(1_002_160, frame(50)),
        "private_stream_and_foreign_ids": audio(9000, frame(100), 0xBD) + packet(3, 0, frame(50))
        + packet(0, pva.FLAG_PTS, frame(30)) + first + audio(1_002_160, frame(30), 0xC1),
        "short_payloads": first + packet(pva.STREAM_VIDEO, pva.FLAG_PTS | 3, frame(5))
        + packet(pva.STREAM_VIDEO, pva.FLAG_PTS, frame(2)) + packet(pva.STREAM_AUDIO, pva.FLAG_PTS, frame(10))
        + packet(pva.STREAM_AUDIO, 0, b"") + audio(1_002_160, frame(20)),
        "time_stamps_near_wrap": audio((1 << 33) - 100, frame(100)) + video((1 << 32) - 50, frame(600))
        + audio(20, frame(100)) + video(3000, frame(600)) + audio(2180, frame(100)),
        "end_of_stream_then_new_stream": first + video(1_000_000, frame(800))
        + packet(0, 0, b"", END_OF_STREAM_MARK) + audio(5000, frame(100)) + video(6000, frame(100))
        + audio(7160, frame(100)),
        "long_video_stretch": first + video(1_000_000, frame(6132))
        + packet(pva.STREAM_VIDEO, 0, frame(6136), REPEAT_MARK, 200) + audio(1_090_000, frame(100)),
        "large_audio_pes": first + packet(pva.STREAM_AUDIO, pva.FLAG_PTS, audio_pes(1_002_160, frame(6000))[:6136])
        + packet(pva.STREAM_AUDIO, 0, frame(6136), REPEAT_MARK, 12) + audio(1_100_000, frame(10)),
        "truncated_last_packet": first + video(1_000_000, frame(500))[:300],
    }


# ISO/IEC 13818-2 headers: sequence header (720x576, 16:9, 25 Hz, 6 Mbit/s), sequence
# extension, and a picture header of each coding type; an MP2 frame header (192 kbit/s, 48 kHz).
SEQUENCE_START = bytes.fromhex("000001b32d0240330ea62380" "000001b5148a00010000")
PICTURES = b"".join(bytes.fromhex(f"00000100{coding << 3 | 7:04x}fff8") + frame(300, coding) for coding in (1, 3, 2))
MP2_FRAME = bytes.fromhex("fffda404") + bytes(572)


def report_seeds() -> dict[str, bytes]:
    """Recordings for the report: headers that straddle packets, time stamps that jump, reading
    that ends at a broken or oversized header."""
    es = SEQUENCE_START + PICTURES
    return {
        "headers_across_packets": audio(1_000_000, MP2_FRAME * 2) + video(1_003_600, es[:7])
        + video(None, es[7:15]) + video(None, es[15:])
        + packet(pva.STREAM_AUDIO, pva.FLAG_PTS, audio_pes(1_004_320, MP2_FRAME * 2)[:300])
        + packet(pva.STREAM_AUDIO, 0, audio_pes(1_004_320, MP2_FRAME * 2)[300:]),
        "time_stamp_jumps": audio(1_000_000, MP2_FRAME) + video(1_000_000, es) + audio(1_902_160, MP2_FRAME)
        + video(1_903_600, PICTURES) + audio(2160, MP2_FRAME) + video(5000, b""),
        "bad_sync_after_packets": audio(1_000_000, MP2_FRAME) + b"AW" + bytes(20),
        "oversized_header": audio(1_000_000, MP2_FRAME) + b"AV\x02\x00\x55\x00\xff\xff" + bytes(100),
    }


def windows(recording: bytes) -> list[bytes]:
    """The start of the recording and a stretch from its middle, whole packets each."""
    try:
        packets = pva.read_packets(recording)
    except ValueError:
        return []
    starts = [p.offset for p in packets] + [len(recording)]
    cuts = []
    for begin in (0, starts[len(starts) // 2]):
        end = max((s for s in starts if s - begin <= WINDOW), default=begin)
        if end > begin:
            cuts.append(recording[begin:end])
    return cuts


def real_content() -> dict[str, bytes]:
    seeds = {}
    with tempfile.TemporaryDirectory() as work:
        for standard in sorted({standard for standard, _ in REAL_CONTENT.values()}):
            subprocess.run([sys.executable, str(TOOLS / "encode_source.py"), standard, "2",
                            f"{work}/{standard}.mpg"], check=True)
        for name, (standard, options) in REAL_CONTENT.items():
            recording = Path(work) / f"{name}.pva"
            subprocess.run([sys.executable, str(TOOLS / "pva_writer.py"), f"{work}/{standard}.mpg",
                            str(recording), *options], check=True)
            for i, cut in enumerate(windows(recording.read_bytes())):
                seeds[f"{name}_{i}"] = cut
    return seeds


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("output", type=Path, help="folder to write the seeds into")
    parser.add_argument("--real-content", action="store_true", help="add windows of real recordings (needs ffmpeg)")
    args = parser.parse_args()
    args.output.mkdir(parents=True, exist_ok=True)

    seeds = hand_made() | report_seeds()
    if args.real_content:
        seeds.update(real_content())
    for name, data in seeds.items():
        (args.output / name).write_bytes(data)
    print(f"{len(seeds)} seeds in {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
