#!/usr/bin/env python3
"""Converts a PVA recording made by pva_writer.py with korvane-cli --format dvd and checks the
VOB and its dvdauthor control file:

- the VOB, walked sector by sector: every pack 2048 bytes with program_mux_rate 10.08 Mbit/s,
  one PES packet and padding; SCR rising; a navigation pack (pack header, the DVD system header,
  PCI at byte 38, DSI at byte 1024, as private stream 2) at each VOBU start, the first pack
  among them; the pack after each a video pack whose payload begins the VOBU's I-picture with
  its sequence header; VOBUs of 0.4 to 1.0 s where the GOPs allow; DTS rising, no PTS below its
  DTS, audio PTS rising; no pack later than the decoding time of what it begins with, none more
  than a second ahead of it;
- the pictures are the recording's from the clean start, and pictures and audio frames are
  shifted from the source by the same time (matched by content; a picture that begins in a PES
  packet behind another carries no time stamp of its own and is not counted);
- dvdauthor -x on the control file, run in the VOB's folder, says no WARN and no ERR, builds
  VIDEO_TS with the chapters at the VOBU starts nearest each multiple of --dvd-chapters; the
  VOBs it writes, and ours, decode with ffmpeg without a word.
"""

from __future__ import annotations

import argparse
import subprocess
import sys
import tempfile
from pathlib import Path
from xml.etree import ElementTree

sys.path.insert(0, str(Path(__file__).resolve().parent))

import check_container as cc  # noqa: E402
import clean_start  # noqa: E402
import mpeg_ps  # noqa: E402
import pva_format as pva  # noqa: E402
from conversion_rules import kept_by_program_stream_run  # noqa: E402

SECTOR = 2048
DVD_MUX_RATE = 25200           # 10.08 Mbit/s in units of 50 bytes/s
PCI_AT, DSI_AT = 38, 1024
CLOCK = 90000
PACK_TICKS = 147               # one sector at 10.08 Mbit/s, rounded up
LARGEST_LEAD = CLOCK           # a second
DVD_SYSTEM_HEADER = bytes.fromhex("000001bb0012" "80c4e1" "04" "e1" "7f" "b9e0e8" "b8c020" "bde03a" "bfe002")


class Sector:
    def __init__(self, index: int, scr: int, packets: list[tuple[int, int, bytes]], end_code: bool):
        self.index = index
        self.scr = scr
        self.packets = packets      # (stream_id, offset in the sector, the whole packet)
        self.end_code = end_code

    @property
    def is_navigation(self) -> bool:
        return any(p[0] == mpeg_ps.PRIVATE_STREAM_2 for p in self.packets)

    def pes(self) -> mpeg_ps.PesPacket | None:
        found = [p for p in self.packets if p[0] in (mpeg_ps.VIDEO_STREAM, mpeg_ps.AUDIO_STREAM)]
        return mpeg_ps.parse_pes(found[0][2]) if found else None


def walk_sectors(failures: cc.Failures, data: bytes) -> list[Sector]:
    failures.check(len(data) % SECTOR == 0, f"the VOB's {len(data)} bytes are not whole 2048-byte sectors")
    sectors = []
    for index in range(len(data) // SECTOR):
        sector = data[index * SECTOR:(index + 1) * SECTOR]
        if sector[:4] != b"\x00\x00\x01\xba":
            failures.append(f"sector {index} does not begin with a pack header")
            return sectors
        pack, at = mpeg_ps._pack_header(sector, 0)  # noqa: SLF001 - the walker's own pack header reader
        failures.check(pack.program_mux_rate == DVD_MUX_RATE and at == 14,
                       f"sector {index}: program_mux_rate {pack.program_mux_rate}, pack header {at} bytes")
        packets, end_code = [], False
        while at < SECTOR:
            if sector[at:at + 3] != mpeg_ps.START_CODE_PREFIX or at + 4 > SECTOR:
                failures.append(f"sector {index}: no packet at byte {at}")
                break
            code = sector[at + 3]
            if code == mpeg_ps.PROGRAM_END:
                end_code = True
                failures.check(at + 4 == SECTOR and index == len(data) // SECTOR - 1,
                               f"sector {index}: an end code at byte {at}, not the last bytes of the VOB")
                break
            size = 6 + ((sector[at + 4] << 8) | sector[at + 5])
            if at + size > SECTOR:
                failures.append(f"sector {index}: the packet at byte {at} runs past the sector")
                break
            packets.append((code, at, sector[at:at + size]))
            at += size
        sectors.append(Sector(index, pack.scr_base, packets, end_code))
    failures.check(bool(sectors) and sectors[-1].end_code, "the VOB does not end with MPEG_program_end_code")
    return sectors


def check_navigation(failures: cc.Failures, sector: Sector) -> None:
    layout = [(code, at, len(raw)) for code, at, raw in sector.packets]
    failures.check(layout == [(mpeg_ps.SYSTEM_HEADER, 14, 24), (mpeg_ps.PRIVATE_STREAM_2, PCI_AT, 986),
                              (mpeg_ps.PRIVATE_STREAM_2, DSI_AT, 1024)],
                   f"sector {sector.index}: navigation pack laid out as {layout}")
    if len(sector.packets) == 3:
        failures.check(sector.packets[0][2] == DVD_SYSTEM_HEADER,
                       f"sector {sector.index}: system header {sector.packets[0][2].hex()}")
        failures.check(sector.packets[1][2][6] == 0 and sector.packets[2][2][6] == 1,
                       f"sector {sector.index}: PCI and DSI substream ids are not 0 and 1")


def first_picture_type(es: bytes) -> int | None:
    for at, code in mpeg_ps.start_codes(es):
        if code == mpeg_ps.PICTURE_START and at + 6 <= len(es):
            return (es[at + 5] >> 3) & 7
    return None


def check_vobus(failures: cc.Failures, sectors: list[Sector], gaps: list[tuple[int, int]] = ()) -> list[int]:
    """The VOBUs' I-picture PTS, checking the structure on the way. gaps: (start, end) PTS of pictures
    lost in a recording: a VOBU that holds one is as long as the GOPs left around it allow, so its
    length is not checked."""
    failures.check(bool(sectors) and sectors[0].is_navigation, "the VOB does not begin with a navigation pack")
    starts = []
    for sector in sectors:
        if not sector.is_navigation:
            continue
        check_navigation(failures, sector)
        following = sectors[sector.index + 1] if sector.index + 1 < len(sectors) else None
        pes = following.pes() if following else None
        if not failures.check(pes is not None and pes.stream_id == mpeg_ps.VIDEO_STREAM and pes.pts is not None,
                              f"the pack after the navigation pack in sector {sector.index} is no video PES packet "
                              "with a PTS"):
            continue
        failures.check(pes.payload[:4] == b"\x00\x00\x01\xb3" and first_picture_type(pes.payload) == 1,
                       f"sector {following.index}: the VOBU does not begin with a sequence header and an I-picture")
        starts.append(pes.pts)
    lengths = [b - a for a, b in zip(starts, starts[1:]) if not any(a < end and start < b for start, end in gaps)]
    failures.check(all(0.4 * CLOCK <= n <= 1.0 * CLOCK for n in lengths),
                   f"VOBUs outside 0.4 to 1.0 s: {[n / CLOCK for n in lengths if not 0.4 * CLOCK <= n <= CLOCK]}")
    return starts


def check_clock(failures: cc.Failures, sectors: list[Sector]) -> None:
    scrs = [s.scr for s in sectors]
    failures.check(scrs[0] == 0, f"the first SCR is {scrs[0]}, not 0")
    failures.check(all(b - a >= PACK_TICKS for a, b in zip(scrs, scrs[1:])), "SCR does not rise by a sector's time")
    last = {mpeg_ps.VIDEO_STREAM: -1, mpeg_ps.AUDIO_STREAM: -1}
    for sector in sectors:
        pes = sector.pes()
        if pes is None or pes.pts is None:
            continue
        dts = pes.dts if pes.dts is not None else pes.pts
        failures.check(dts <= pes.pts, f"sector {sector.index}: PTS {pes.pts} below DTS {dts}")
        failures.check(dts > last[pes.stream_id], f"sector {sector.index}: decoding time {dts} does not rise")
        last[pes.stream_id] = dts
        failures.check(sector.scr + PACK_TICKS <= dts <= sector.scr + LARGEST_LEAD,
                       f"sector {sector.index}: SCR {sector.scr}, decoding time {dts}: not within a second before")


def stamped_pictures(sectors: list[Sector]) -> set[int]:
    """The indices of the pictures that begin in a video PES packet with a PTS, as the first
    there: those whose time the VOB says; ffprobe makes up the others'."""
    es, stamped_at = b"", []
    for sector in sectors:
        pes = sector.pes()
        if pes is None or pes.stream_id != mpeg_ps.VIDEO_STREAM:
            continue
        if pes.pts is not None:
            stamped_at.append((len(es), len(es) + len(pes.payload)))
        es += pes.payload
    starts = mpeg_ps.picture_data_starts(es)
    stamped, index = set(), 0
    for begin, end in stamped_at:
        while index < len(starts) and starts[index] < begin:
            index += 1
        if index < len(starts) and starts[index] < end:
            stamped.add(index)
    return stamped


def expected_chapters(starts: list[int], end: int, interval: int) -> list[int]:
    times = [s - starts[0] for s in starts]
    chapters = [0]
    target = interval
    while interval and target <= end - starts[0]:
        nearest = min(times, key=lambda t: (abs(t - target), t))
        if nearest > chapters[-1]:
            chapters.append(nearest)
        target += interval
    return chapters[:99]


def chapter_text(ticks: int) -> str:
    ms = ticks // 90
    return f"{ms // 3600000}:{ms // 60000 % 60:02d}:{ms // 1000 % 60:02d}.{ms % 1000:03d}"


def check_dvdauthor(failures: cc.Failures, work: Path, vob: Path, control: Path, chapters: list[int]) -> None:
    root = ElementTree.parse(control).getroot()
    title = root.find("titleset/titles/pgc/vob")
    failures.check(title is not None and title.get("file") == vob.name, "the control file does not name the VOB")
    marks = title.get("chapters") if title is not None else None
    failures.check(marks == ",".join(chapter_text(c) for c in chapters),
                   f"the control file's chapters {marks}, expected {[chapter_text(c) for c in chapters]}")
    authored = subprocess.run(["dvdauthor", "-x", control.name], cwd=work, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL)
    said = (authored.stdout + authored.stderr).splitlines()
    complaints = [line for line in said if line.startswith(("WARN", "ERR"))]
    failures.check(authored.returncode == 0 and not complaints,
                   f"dvdauthor exits {authored.returncode}:\n  " + "\n  ".join(complaints[:10]))
    made = [line for line in said if line.startswith("CHAPTERS:")]
    failures.check(len(made) == len(chapters), f"dvdauthor made {len(made)} chapters, not {len(chapters)}")
    video_ts = work / root.get("dest", "?") / "VIDEO_TS"
    vobs = sorted(video_ts.glob("VTS_01_*.VOB"))
    failures.check((video_ts / "VIDEO_TS.IFO").exists() and bool(vobs), f"no VIDEO_TS with a title in {video_ts}")
    for vob in vobs:
        messages = cc.decode_messages(vob)
        failures.check(not messages, f"ffmpeg on {vob.name}:\n  " + "\n  ".join(messages[:10]))


def frame_period(path: Path) -> int:
    rate = cc.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=r_frame_rate",
                   "-of", "csv=p=0", str(path)]).stdout.strip()
    numerator, denominator = (int(n) for n in rate.strip(",").split("/"))
    return round(CLOCK * denominator / numerator)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--source", required=True, help="the program stream the recording was made from")
    parser.add_argument("--input", required=True, help="the PVA recording")
    parser.add_argument("--chapters", default="0.05", help="--dvd-chapters, in minutes")
    args = parser.parse_args()

    failures = cc.Failures()
    recording = Path(args.input)
    with tempfile.TemporaryDirectory() as folder:
        work = Path(folder)
        vob, control = work / "rec & co's.vob", work / "rec & co's.dvdauthor.xml"
        converted = cc.run([args.cli, "-q", "--format", "dvd", "--dvd-chapters", args.chapters, "-o", str(vob),
                            str(recording)])
        if not failures.check(converted.returncode == 0 and vob.exists() and control.exists(),
                              f"exit {converted.returncode}: {converted.stderr.strip()}"):
            return report(failures)
        sectors = walk_sectors(failures, vob.read_bytes())
        if sectors:
            starts = check_vobus(failures, sectors)
            check_clock(failures, sectors)
            video, audio = cc.packets(vob, "v"), cc.packets(vob, "a")
            kept = kept_by_program_stream_run(pva.read_packets(recording.read_bytes()))
            cc.check_pictures(failures, video, clean_start.from_clean_start(clean_start.pictures(kept.video)))
            source = Path(args.source)
            stamped = stamped_pictures(sectors)
            timed = [dict(p, pts=p["pts"] if i in stamped else None) for i, p in enumerate(video)]
            video_shift = cc.shift_between(failures, "video", timed, cc.packets(source, "v"))
            audio_shift = cc.shift_between(failures, "audio", audio, cc.packets(source, "a"))
            if video_shift is not None and audio_shift is not None:
                offset = audio_shift - video_shift
                print(f"A/V offset against the source: {1000 * offset:+.3f} ms")
                failures.check(abs(offset) <= cc.TOLERANCE, f"audio and video shifted apart by {1000 * offset:.3f} ms")
            messages = cc.decode_messages(vob)
            failures.check(not messages, "ffmpeg reports:\n  " + "\n  ".join(messages[:10]))
            if starts:
                # Pictures without a time stamp of their own lie between those with one.
                period = frame_period(vob)
                end = round(min(p["pts"] for p in video if p["pts"] is not None) * CLOCK) + len(video) * period
                interval = round(float(args.chapters) * 60 * CLOCK)
                check_dvdauthor(failures, work, vob, control, expected_chapters(starts, end, interval))
    return report(failures)


def report(failures: cc.Failures) -> int:
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
