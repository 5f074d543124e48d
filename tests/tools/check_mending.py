"""One row of the mending table: a recording with one kind of planted damage (planted_damage.py),
converted by korvane-cli into one mending output and checked frame by frame (frame_sync.py): every
frame that survived is at its source time within half a frame in both streams, every source frame
is in the output once unless the record says the damage took it or put it at risk (the pictures
after a loss or a new stream up to the next group, the audio frames of a packet cut short), the result line
names what the record says was planted, and the counts of `--info --json` equal the record's: the
packets lost per stream, the damaged bytes skipped and where, the packets recorded twice, the clock
jumps.

  check_mending.py --cli korvane-cli --truth pal.truth.json --recording rec.pva --record rec.damage.json \\
                   --output mkv|mp4|ts|demux|ps|dvd

Exit status 0: in sync and reported as planted; 1: not; 2: cannot check.
"""

from __future__ import annotations

import argparse
import json
import re
import subprocess
import sys
from pathlib import Path

import check_container as cc
import check_dvd
import frame_sync
import pva_format

FLAGS = {"mkv": ["--format", "mkv"], "mp4": ["--format", "mp4"], "ts": ["--format", "ts"], "demux": ["--demux"],
         "ps": ["--repair"], "dvd": ["--format", "dvd", "--dvd-chapters", "0"]}


def convert(cli: str, recording: Path, output: str) -> tuple[Path, str]:
    """The output's path and the result line; the conversion must succeed."""
    target = recording.with_name(f"{recording.stem}.mended.{output}")
    if output in ("ps", "dvd"):
        target = target.with_suffix(".mpg" if output == "ps" else ".vob")
    run = subprocess.run([cli, *FLAGS[output], "-o", str(target.with_suffix("") if output == "demux" else target),
                          str(recording)], capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit(f"korvane-cli exited {run.returncode}: {run.stderr.strip()}")
    if output == "demux":
        target = target.with_suffix(".m2v")
    return target, run.stderr.strip()


def dvd_failures(vob: Path) -> list[str]:
    """What in the VOB DVD authoring would not take: the sectors, VOBUs and clock walked as for a
    clean recording (a VOBU may run longer where pictures were lost: it can only begin at an
    I-picture), and dvdauthor's warnings and errors on its control file."""
    failures = cc.Failures()
    sectors = check_dvd.walk_sectors(failures, vob.read_bytes())
    if sectors:
        times = sorted(p["pts"] for p in cc.packets(vob, "v") if p["pts"] is not None)
        period = check_dvd.frame_period(vob)
        gaps = [(round(a * check_dvd.CLOCK) + period, round(b * check_dvd.CLOCK))
                for a, b in zip(times, times[1:]) if (b - a) * check_dvd.CLOCK > 1.5 * period]
        check_dvd.check_vobus(failures, sectors, gaps)
        check_dvd.check_clock(failures, sectors)
    control = vob.with_suffix(".dvdauthor.xml")
    authored = subprocess.run(["dvdauthor", "-x", control.name], cwd=vob.parent, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL)
    complaints = [line for line in (authored.stdout + authored.stderr).splitlines()
                  if line.startswith(("WARN", "ERR"))]
    failures.check(authored.returncode == 0 and not complaints,
                   f"dvdauthor exits {authored.returncode}:\n  " + "\n  ".join(complaints[:10]))
    return list(failures)


def duration_failures(line: str, truth: dict) -> list[str]:
    """The duration the line ends with is how long the mended recording plays: never longer than the
    source (a closed clock jump once made it the span of the raw time stamps, 10 s too long)."""
    said = re.findall(r"; (?:(\d+):)?(\d+(?:\.\d+)?) s(?=;|$)", line)
    if not said:
        return ["the line tells no duration"]
    minutes, seconds = said[-1]
    told = 60 * int(minutes or 0) + float(seconds)
    video, audio = truth["video"], truth["audio"]
    ends = [p["time"] + video["frame_period"] for p in video["pictures"]] + [f["time"] + f["duration"]
                                                                              for f in audio["frames"]]
    starts = [p["time"] for p in video["pictures"]] + [f["time"] for f in audio["frames"]]
    longest = max(ends) - min(starts) + video["frame_period"]
    return [] if told <= longest else [f"the line tells {told:.3f} s, the source lasts {longest:.3f} s at most"]


def grouped(value: int) -> str:
    return f"{value:,}"


def report_failures(line: str, record: dict) -> list[str]:
    """What the result line should say of the damage and does not."""
    failures = []
    skipped = record["reader"]["skipped"]
    if skipped:
        first = f"{grouped(skipped[0][1])} damaged bytes skipped at byte {grouped(skipped[0][0])}"
        if first not in line:
            failures.append(f"the line does not say \"{first}\"")
    duplicated = sum(record["packets"][s]["duplicated"] for s in ("video", "audio"))
    if duplicated:
        said = re.search(r"recorded twice at byte [\d,]+, dropped(?: \(and (\d+) more\))?", line)
        told = 0 if not said else 1 + int(said.group(1) or 0)
        if told != duplicated:
            failures.append(f"{told} packets recorded twice reported, {duplicated} planted")
    if not skipped and not duplicated:
        jumps = [j for s in ("video", "audio") for j in record["counter_jumps"][s] if j["missing"] > 0]
        if jumps:
            first = min(jumps, key=lambda j: j["byte"])
            if f"lost before byte {grouped(first['byte'])}" not in line:
                failures.append(f"the line does not name the packets lost before byte {first['byte']}")
    if record["clock"] and "clock" not in line:
        failures.append("the line does not name the clock jump")
    return failures


def expected_lost_packets(record: dict, recording: bytes) -> dict[str, int]:
    """Packets per stream that the counters show missing: those the recorder lost (the counter
    jumps planted) and those whose header the reader never gets to, stepped over or swallowed
    by a packet before it that announced too much."""
    delivered = {at for at, _ in pva_format.read_resyncing(recording).packets}
    lost = {s: sum(j["missing"] for j in record["counter_jumps"][s]) for s in ("video", "audio")}
    for packet in record["reader"]["packets_not_whole"]:
        if packet["byte"] not in delivered:
            lost[packet["stream"]] += 1
    return lost


def info_failures(cli: str, recording: Path, record: dict) -> list[str]:
    """Where the report's counts differ from what the record says was planted."""
    run = subprocess.run([cli, "--info", "--json", str(recording)], capture_output=True, text=True)
    if run.returncode != 0:
        return [f"--info exited {run.returncode}: {run.stderr.strip()}"]
    mends = json.loads(run.stdout)[0]["mends"]
    failures = []
    lost = expected_lost_packets(record, recording.read_bytes())
    for stream in ("video", "audio"):
        if mends[stream]["packets_lost"] != lost[stream]:
            failures.append(f"--info: {mends[stream]['packets_lost']} {stream} packets lost, {lost[stream]} planted")
        duplicated = record["packets"][stream]["duplicated"]
        if mends[stream]["packets_repeated"] != duplicated:
            failures.append(f"--info: {mends[stream]['packets_repeated']} {stream} packets recorded twice, "
                            f"{duplicated} planted")
    skipped = [[m["byte"], m["bytes"]] for m in mends["list"] if m["kind"] == "bytes_skipped"]
    if skipped != record["reader"]["skipped"]:
        failures.append(f"--info: damaged bytes skipped {skipped}, planted {record['reader']['skipped']}")
    if mends["bytes_skipped"] != sum(n for _, n in record["reader"]["skipped"]):
        failures.append(f"--info: {mends['bytes_skipped']} damaged bytes in all, planted otherwise")
    jumps = 1 if record["clock"] else 0
    if mends["clock_jumps"] != jumps:
        failures.append(f"--info: {mends['clock_jumps']} clock jumps, {jumps} planted")
    return failures


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--truth", required=True, type=Path)
    parser.add_argument("--recording", required=True, type=Path)
    parser.add_argument("--record", required=True, type=Path)
    parser.add_argument("--output", required=True, choices=sorted(FLAGS))
    args = parser.parse_args()
    record = json.loads(args.record.read_text())
    target, line = convert(args.cli, args.recording, args.output)
    delay = re.search(r"audio delay (-?\d+) ms", line)
    truth = json.loads(args.truth.read_text())
    report = frame_sync.check_file(truth, target, None,
                                   float(delay.group(1)) if delay else 0.0, None,
                                   frame_sync.lost_from_record(record), ["present", "no-duplicates"], True)
    failures = ([] if report.ok else [str(f) for f in report.failures]) + report_failures(line, record) + \
        info_failures(args.cli, args.recording, record) + duration_failures(line, truth)
    if args.output == "dvd":
        failures += dvd_failures(target)
    print(line)
    print(frame_sync.describe(report))
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
