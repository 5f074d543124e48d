#!/usr/bin/env python3
"""Times korvane-cli against ffmpeg's remux and cp of the same recording: the program stream and
--m2v against ffmpeg's remux into a program stream, and the MKV output against ffmpeg's remux of
the same PVA file into MKV.

Wall time comes from hyperfine (median of several runs, page cache warm), peak
resident memory from GNU time. Prints one table and the ratios the project
tracks: korvane/ffmpeg and korvane/cp, and korvane's MKV against ffmpeg's.
"""

import argparse
import json
import os
import shlex
import subprocess
import sys


def warm(path):
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


def median_seconds(command, runs, workdir, name):
    report = os.path.join(workdir, f"hyperfine-{name}.json")
    # sync before each run: every command starts without the previous one's
    # output still waiting to be written back, which would slow it at random.
    subprocess.run(["hyperfine", "--warmup", "1", "--runs", str(runs), "--prepare", "sync", "--style", "none",
                    "--export-json", report, command], check=True, stdout=subprocess.DEVNULL)
    with open(report) as f:
        return json.load(f)["results"][0]["median"]


def peak_rss_kib(command):
    result = subprocess.run(["/usr/bin/time", "-v", "sh", "-c", command], capture_output=True, text=True, check=True)
    for line in result.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.rsplit(":", 1)[1])
    raise RuntimeError("GNU time printed no peak memory")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--input", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    src = shlex.quote(args.input)
    out = lambda name: shlex.quote(os.path.join(args.workdir, name))
    cli = shlex.quote(args.cli)
    outputs = {"korvane (program stream)": "out.mpg", "korvane (--m2v)": "out.m2v",
               "ffmpeg remux": "ffmpeg.mpg", "korvane (MKV)": "out.mkv", "ffmpeg remux to MKV": "ffmpeg.mkv",
               "cp": "copy.pva"}
    commands = {
        "korvane (program stream)": f"{cli} -o {out(outputs['korvane (program stream)'])} {src} 2>/dev/null",
        "korvane (--m2v)": f"{cli} --m2v -o {out(outputs['korvane (--m2v)'])} {src} 2>/dev/null",
        "ffmpeg remux": f"ffmpeg -nostdin -v error -y -i {src} -map 0 -c copy -f mpeg {out(outputs['ffmpeg remux'])}",
        "korvane (MKV)": f"{cli} -o {out(outputs['korvane (MKV)'])} {src} 2>/dev/null",
        # Without +genpts ffmpeg stops at "Can't write packet with unknown timestamp".
        "ffmpeg remux to MKV": f"ffmpeg -nostdin -v quiet -y -fflags +genpts -i {src} -c copy "
                               f"{out(outputs['ffmpeg remux to MKV'])}",
        "cp": f"cp {src} {out(outputs['cp'])}",
    }

    size_mb = os.path.getsize(args.input) / 1e6
    warm(args.input)
    rows = {}
    for index, (name, command) in enumerate(commands.items()):
        seconds = median_seconds(command, args.runs, args.workdir, f"{index}")
        rows[name] = (seconds, size_mb / seconds, peak_rss_kib(command) / 1024)

    print(f"\ninput: {args.input} ({size_mb:.0f} MB), median of {args.runs} runs, page cache warm, sync before each run\n")
    print(f"{'command':<26} {'median s':>9} {'MB/s':>8} {'peak RSS MiB':>13}")
    for name, (seconds, rate, rss) in rows.items():
        print(f"{name:<26} {seconds:>9.3f} {rate:>8.0f} {rss:>13.1f}")
    print()
    for name in ("korvane (program stream)", "korvane (--m2v)"):
        seconds = rows[name][0]
        print(f"{name}: {seconds / rows['ffmpeg remux'][0]:.2f} x ffmpeg's time, {seconds / rows['cp'][0]:.2f} x cp's time")
    mkv = rows["korvane (MKV)"][0]
    print(f"korvane (MKV): {mkv / rows['ffmpeg remux to MKV'][0]:.2f} x the time of ffmpeg's remux to MKV, "
          f"{rows['korvane (MKV)'][2]:.1f} MiB peak RSS")
    for path in outputs.values():
        os.remove(os.path.join(args.workdir, path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
