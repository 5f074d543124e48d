#!/usr/bin/env python3
"""Times korvane-cli against cp and ffmpeg on the same recording, five ways in one run.

1. Page cache warm, the output removed before each run: the program stream, --m2v,
   ffmpeg's remux into a program stream, cp; also --info, the MKV output beside
   ffmpeg's remux of the same PVA file into MKV, the MP4 output with its index
   moved to the front (faststart, the default) and without, the TS output, the
   demux and the DVD output; each output's time as a ratio to cp's.
2. After dropping the page cache before each run (needs root): the program stream,
   --m2v, ffmpeg's remux, cp.
3. A batch of recordings converted with -j 1 and with -j 2, page cache warm, the
   outputs removed before each run (when korvane-cli has -j), beside the same files
   copied by one cp and by two cp at once (each taking every other file, as -j 2
   does): two copies at once are what this machine's memory and disk allow, the
   limit -j 2 is held against.
4. Mending (--damaged): the MKV output and the demux of a damaged copy of the
   recording against the same outputs of the undamaged one, mended (the default)
   and with --no-repair, page cache warm.
5. Memory (--short): the program's own anonymous memory (RssAnon, sampled from
   /proc/PID/status while it runs; its peak) beside peak RSS, for every output, on
   a short recording and on the long one: what does not grow with the recording's
   length is the program's; libav's shared library pages count in peak RSS only.

Wall time is hyperfine's median over --runs runs, processor time (user + system) its
mean, the figure that other load on the machine distorts least; peak resident memory
comes from GNU time. Prints one table per way and the ratios the project tracks.
"""

import argparse
import json
import os
import shlex
import subprocess
import sys
import time

DROP_CACHES = "sync; echo 3 > /proc/sys/vm/drop_caches"


def warm(paths):
    for path in paths:
        with open(path, "rb") as f:
            while f.read(1 << 24):
                pass


def medians(commands, prepares, runs, report, cpu=None, shell=False):
    """hyperfine over several commands at once, each with its own --prepare: median seconds by name;
    the mean processor time (user + system) of each goes into cpu when given. Without a shell
    (-N) unless asked: a shell's start would be counted as the command's time."""
    arguments = ["hyperfine", "--warmup", "1", "--runs", str(runs), "--style", "none", "--export-json", report]
    arguments += [] if shell else ["-N"]
    for name, command in commands.items():
        arguments += ["--prepare", prepares[name], "--command-name", name, command]
    subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL)
    with open(report) as f:
        results = json.load(f)["results"]
    if cpu is not None:
        cpu.update({result["command"]: result["user"] + result["system"] for result in results})
    return {result["command"]: result["median"] for result in results}


def load_average():
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


def anonymous_memory_mib(command, prepare, repeats=1):
    """The peak of RssAnon (the process's own anonymous pages, /proc/PID/status) sampled every
    millisecond while the command runs, and its peak RSS, in MiB, over repeats runs."""
    anonymous = peak = 0
    for _ in range(repeats):
        subprocess.run(["sh", "-c", prepare], check=True)
        process = subprocess.Popen(shlex.split(command), stdout=subprocess.DEVNULL)
        status = f"/proc/{process.pid}/status"
        while process.poll() is None:
            try:
                with open(status) as f:
                    for line in f:
                        if line.startswith("RssAnon:"):
                            anonymous = max(anonymous, int(line.split()[1]))
            except (FileNotFoundError, ProcessLookupError, ValueError):
                pass
            time.sleep(0.001)
        peak = max(peak, peak_rss_mib(command, prepare) * 1024)
    return anonymous / 1024, peak / 1024


def peak_rss_mib(command, prepare):
    subprocess.run(["sh", "-c", prepare], check=True)
    result = subprocess.run(["/usr/bin/time", "-v", "sh", "-c", command], capture_output=True, text=True, check=True)
    for line in result.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.rsplit(":", 1)[1]) / 1024
    raise RuntimeError("GNU time printed no peak memory")


def print_table(title, seconds, megabytes, rss=None, cpu=None):
    print(f"\n{title} (load average {load_average()})\n")
    print(f"{'command':<32} {'median s':>9} {'MB/s':>8}" + (f" {'user+sys s':>11}" if cpu else "")
          + (f" {'peak RSS MiB':>13}" if rss else ""))
    for name, value in seconds.items():
        line = f"{name:<32} {value:>9.3f} {megabytes / value:>8.0f}"
        line += f" {cpu[name]:>11.3f}" if cpu else ""
        print(line + (f" {rss[name]:>13.1f}" if rss else ""))


def print_ratios(seconds, names, against, cpu=None):
    for name in names:
        parts = [f"{seconds[name] / seconds[other]:.2f} x {other}" for other in against if other in seconds]
        if cpu:
            parts += [f"processor time {cpu[name] / cpu[other]:.2f} x {other}'s" for other in against if other in cpu]
        print(f"  {name}: " + ", ".join(parts))


def has_jobs_option(cli):
    # Without -j, korvane-cli refuses the option as a usage error.
    return subprocess.run([cli, "-j", "1", "--help"], capture_output=True).returncode == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--input", required=True)
    parser.add_argument("--batch", nargs="*", default=[], help="the recordings of the batch")
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--damaged", help="a damaged copy of --input, for the mending way")
    parser.add_argument("--short", help="a short recording, for the memory way")
    parser.add_argument("--ways", default="warm,cold,batch,mending,memory", help="which of the ways to measure")
    args = parser.parse_args()
    ways = args.ways.split(",")

    src = shlex.quote(args.input)
    cli = shlex.quote(args.cli)
    out = {name: os.path.join(args.workdir, name) for name in ("out.mpg", "out.m2v", "ffmpeg.mpg", "out.mkv",
                                                                "ffmpeg.mkv", "copy.pva", "out.vob",
                                                                "out.dvdauthor.xml", "out.mp4", "out.ts",
                                                                "out.demux.m2v", "out.demux.mp2")}
    q = {name: shlex.quote(path) for name, path in out.items()}
    remove = {name: f"rm -f {path}" for name, path in q.items()}
    commands = {
        "korvane (program stream)": (f"{cli} -q -o {q['out.mpg']} {src}", remove["out.mpg"]),
        "korvane --m2v": (f"{cli} -q --m2v -o {q['out.m2v']} {src}", remove["out.m2v"]),
        "ffmpeg remux": (f"ffmpeg -nostdin -v error -y -i {src} -map 0 -c copy -f mpeg {q['ffmpeg.mpg']}",
                         remove["ffmpeg.mpg"]),
        "cp": (f"cp {src} {q['copy.pva']}", remove["copy.pva"]),
        "korvane --info": (f"{cli} --info {src}", "true"),
        "korvane MKV": (f"{cli} -q -o {q['out.mkv']} {src}", remove["out.mkv"]),
        # Cutting keeps everything here, so that it writes what the uncut conversion writes.
        "korvane MKV cut": (f"{cli} -q --keep 0-99:00:00 -o {q['out.mkv']} {src}", remove["out.mkv"]),
        "korvane MP4": (f"{cli} -q -o {q['out.mp4']} {src}", remove["out.mp4"]),
        "korvane MP4 no faststart": (f"{cli} -q --no-faststart -o {q['out.mp4']} {src}", remove["out.mp4"]),
        "korvane TS": (f"{cli} -q -o {q['out.ts']} {src}", remove["out.ts"]),
        "korvane --demux": (f"{cli} -q --demux -o {shlex.quote(os.path.join(args.workdir, 'out.demux'))} {src}",
                            f"{remove['out.demux.m2v']} {q['out.demux.mp2']}"),
        "korvane DVD": (f"{cli} -q --format dvd -o {q['out.vob']} {src}",
                        f"{remove['out.vob']} {q['out.dvdauthor.xml']}"),
        # Without +genpts ffmpeg stops at "Can't write packet with unknown timestamp".
        "ffmpeg remux to MKV": (f"ffmpeg -nostdin -v quiet -y -fflags +genpts -i {src} -c copy {q['ffmpeg.mkv']}",
                                remove["ffmpeg.mkv"]),
    }
    size_mb = os.path.getsize(args.input) / 1e6
    print(f"input: {args.input} ({size_mb:.0f} MB), median of {args.runs} runs")

    # 1. Warm cache, output removed before each run.
    if "warm" in ways:
        measure_warm(args, commands, size_mb)
    # 2. After dropping the caches.
    if "cold" in ways:
        measure_cold(args, commands, size_mb)
    # 3. A batch, one converter against two.
    if "batch" in ways:
        measure_batch(args, cli)
    # 4. Mending: a damaged copy against the undamaged recording.
    if "mending" in ways and args.damaged:
        measure_mending(args, cli, out, size_mb)
    # 5. The program's own memory on a short and on the long recording.
    if "memory" in ways and args.short:
        measure_memory(args, commands, src)

    for path in out.values():
        if os.path.exists(path):
            os.remove(path)
    return 0


def measure_warm(args, commands, size_mb):
    warm([args.input])
    cpu = {}
    seconds = medians({n: c for n, (c, _) in commands.items()}, {n: p for n, (_, p) in commands.items()}, args.runs,
                      os.path.join(args.workdir, "hyperfine-warm.json"), cpu)
    rss = {name: peak_rss_mib(command, prepare) for name, (command, prepare) in commands.items()}
    print_table("page cache warm, output removed before each run", seconds, size_mb, rss, cpu)
    print("  each output against cp (the goal for the containers and the DVD: within 1.5 x):")
    print_ratios(seconds, ["korvane (program stream)", "korvane --m2v", "korvane --demux", "korvane MKV", "korvane MP4",
                           "korvane MP4 no faststart", "korvane TS", "korvane DVD"], ["cp"], cpu)
    print_ratios(seconds, ["korvane (program stream)", "korvane --m2v"], ["ffmpeg remux"])
    print_ratios(seconds, ["korvane MKV"], ["ffmpeg remux to MKV"])
    print_ratios(seconds, ["korvane MP4"], ["korvane MP4 no faststart"], cpu)
    print_ratios(seconds, ["korvane MKV cut"], ["korvane MKV"], cpu)


def measure_mending(args, cli, out, size_mb):
    """The damaged copy mended against the undamaged recording, mended and not (the goal: at most 10 % over)."""
    mkv = shlex.quote(out["out.mkv"])
    demux = shlex.quote(os.path.join(args.workdir, "out.demux"))
    remove_demux = f"rm -f {demux}.m2v {demux}.mp2"
    commands, prepares = {}, {}
    for label, path, options in (("undamaged", args.input, "--no-repair"), ("undamaged", args.input, ""),
                                 ("damaged", args.damaged, "")):
        name = f"{label}{' ' + options if options else ''}"
        commands[f"MKV, {name}"] = f"{cli} -q {options} -o {mkv} {shlex.quote(path)}"
        prepares[f"MKV, {name}"] = f"rm -f {mkv}"
        commands[f"demux, {name}"] = f"{cli} -q {options} --demux -o {demux} {shlex.quote(path)}"
        prepares[f"demux, {name}"] = remove_demux
    warm([args.input, args.damaged])
    cpu = {}
    seconds = medians(commands, prepares, args.runs, os.path.join(args.workdir, "hyperfine-mending.json"), cpu)
    print_table(f"mending: {args.damaged} ({os.path.getsize(args.damaged) / 1e6:.0f} MB) against the undamaged "
                "recording, page cache warm, output removed before each run", seconds, size_mb, cpu=cpu)
    print("  the damaged recording mended against the undamaged one (the goal: at most 1.10 x):")
    for output in ("MKV", "demux"):
        print_ratios(seconds, [f"{output}, damaged"], [f"{output}, undamaged", f"{output}, undamaged --no-repair"],
                     cpu)
    subprocess.run(f"rm -f {mkv}; {remove_demux}", shell=True, check=True)


def measure_memory(args, commands, src):
    """RssAnon's peak and peak RSS of every output on the short and on the long recording."""
    names = ["korvane (program stream)", "korvane --m2v", "korvane --demux", "korvane MKV", "korvane MP4",
             "korvane TS", "korvane DVD"]
    short = shlex.quote(args.short)
    table = {}
    for name in names:
        command, prepare = commands[name]
        # The short recording takes milliseconds: a few runs, so the sampling meets its peak.
        table[name] = (anonymous_memory_mib(command.replace(src, short), prepare, repeats=5),
                       anonymous_memory_mib(command, prepare))
    short_mb = os.path.getsize(args.short) / 1e6
    long_mb = os.path.getsize(args.input) / 1e6
    print(f"\nthe program's own memory: RssAnon's peak (sampled every millisecond) and peak RSS, MiB, "
          f"on {short_mb:.1f} MB and on {long_mb:.0f} MB (load average {load_average()}; the goal: RssAnon under 16 "
          "and the same for both)\n")
    print(f"{'command':<28} {'RssAnon short':>14} {'RssAnon long':>13} {'peak RSS short':>15} {'peak RSS long':>14}")
    for name, ((anon_short, rss_short), (anon_long, rss_long)) in table.items():
        print(f"{name:<28} {anon_short:>14.1f} {anon_long:>13.1f} {rss_short:>15.1f} {rss_long:>14.1f}")


def measure_cold(args, commands, size_mb):
    if os.geteuid() == 0:
        cold = ["korvane (program stream)", "korvane --m2v", "ffmpeg remux", "cp"]
        seconds = medians({n: commands[n][0] for n in cold}, {n: f"{commands[n][1]}; {DROP_CACHES}" for n in cold},
                          args.runs, os.path.join(args.workdir, "hyperfine-cold.json"), shell=True)
        print_table("after dropping the page cache before each run", seconds, size_mb)
        print_ratios(seconds, ["korvane (program stream)", "korvane --m2v"], ["cp", "ffmpeg remux"])
    else:
        print("\n(not root: the runs after dropping the page cache are left out)")


def measure_batch(args, cli):
    if args.batch and has_jobs_option(args.cli):
        outputs = " ".join(shlex.quote(path + ".mpg") for path in args.batch)
        inputs = " ".join(shlex.quote(path) for path in args.batch)
        batch = {f"korvane -j {n}": f"{cli} -q -j {n} {inputs}" for n in (1, 2)}
        copies = os.path.join(args.workdir, "batch-copies")
        os.makedirs(copies, exist_ok=True)
        q_copies = shlex.quote(copies)
        halves = [" ".join(shlex.quote(path) for path in args.batch[first::2]) for first in (0, 1)]
        batch["cp, one at a time"] = f"cp {inputs} {q_copies}/"
        batch["cp, two at once"] = f"cp {halves[0]} {q_copies}/ & cp {halves[1]} {q_copies}/ & wait"
        prepares = {name: f"rm -f {outputs} {q_copies}/*" for name in batch}
        warm(args.batch)
        seconds = medians(batch, prepares, args.runs, os.path.join(args.workdir, "hyperfine-batch.json"), shell=True)
        rss = {name: peak_rss_mib(command, prepares[name]) for name, command in batch.items()}
        subprocess.run(["sh", "-c", prepares["cp, two at once"]], check=True)
        os.rmdir(copies)
        batch_mb = sum(os.path.getsize(path) for path in args.batch) / 1e6
        print_table(f"batch of {len(args.batch)} recordings ({batch_mb:.0f} MB), page cache warm, outputs removed "
                    "before each run", seconds, batch_mb, rss)
        print(f"  -j 2 is {seconds['korvane -j 1'] / seconds['korvane -j 2']:.2f} x as fast as -j 1; "
              f"two cp at once are {seconds['cp, one at a time'] / seconds['cp, two at once']:.2f} x as fast as one")
        print(f"  -j 2 takes {seconds['korvane -j 2'] / seconds['cp, two at once']:.2f} x the time of two cp at once "
              "(the limit on this machine), -j 1 "
              f"{seconds['korvane -j 1'] / seconds['cp, one at a time']:.2f} x that of one cp")
        subprocess.run(f"rm -f {outputs}", shell=True, check=True)
    elif args.batch:
        print("\n(korvane-cli has no -j: the batch is left out)")


if __name__ == "__main__":
    sys.exit(main())
