"""What korvane-cli says of the mends: the readable --info report (per-stream sums and one line per
mend) and a conversion's -v (one line per mend after the result line, as many as the report counts),
on recordings of the mending table.

  KORVANE_CLI=korvane-cli MENDING_WORK=<folder of the table's recordings> python3 mend_lines_test.py
"""

import json
import os
import re
import subprocess
import sys
import unittest
from pathlib import Path

CLI = os.environ.get("KORVANE_CLI", "korvane-cli")
WORK = Path(os.environ.get("MENDING_WORK", "."))


def run(*args: str) -> subprocess.CompletedProcess:
    return subprocess.run([CLI, *args], capture_output=True, text=True)


def record(kind: str) -> dict:
    return json.loads((WORK / f"{kind}.damage.json").read_text())


class InfoText(unittest.TestCase):
    def test_lost_audio_is_summed_and_listed(self):
        planted = record("lose-audio")
        [jump] = planted["counter_jumps"]["audio"]
        done = run("--info", str(WORK / "lose-audio.pva"))
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        damage = next(line for line in lines if line.startswith("  damage "))
        self.assertRegex(damage, r"\d+ mends listed below$")
        self.assertIn(f"  mended    audio: {jump['missing']} packets lost, ", lines[lines.index(damage) + 1])
        self.assertIn(f"  mend      {jump['missing']} packets of audio lost before byte {jump['byte']:,}", lines)
        self.assertTrue(any(re.fullmatch(r"  mend      1\.\d\d s of audio filled at \d+\.\d s", line) for line in lines),
                        done.stdout)

    def test_junk_tells_where_the_plain_conversion_stops_and_what_was_skipped(self):
        [[at, count]] = record("junk")["reader"]["skipped"]
        done = run("--info", str(WORK / "junk.pva"))
        self.assertRegex(done.stdout, rf"\n  damage    no packet sync at byte {at:,}, where the program stream stops "
                                      r"without --repair, .*1 mend listed below\n")
        self.assertIn(f"  mended    {count} damaged bytes skipped in 1 stretch\n", done.stdout)
        self.assertIn(f"  mend      {count} damaged bytes skipped at byte {at:,}\n", done.stdout)


class Verbose(unittest.TestCase):
    def test_each_mend_on_a_line_of_its_own_after_the_result_line(self):
        recording = WORK / "duplicate-packets.pva"
        planted = record("duplicate-packets")
        count = json.loads(run("--info", "--json", str(recording)).stdout)[0]["mends"]["count"]
        out = WORK / "duplicate-packets.verbose.mkv"
        plain = run("-o", str(out), str(recording))
        verbose = run("-v", "-o", str(out), str(recording))
        quiet = run("-v", "-q", "-o", str(out), str(recording))
        self.assertEqual((plain.returncode, verbose.returncode, quiet.returncode), (0, 0, 0), verbose.stderr)
        lines = verbose.stderr.splitlines()
        self.assertEqual(lines[0], plain.stderr.strip(), "the result line keeps its summary")
        self.assertEqual(len(lines) - 1, count, verbose.stderr)
        prefix = f"{recording}: mend: "
        self.assertTrue(all(line.startswith(prefix) for line in lines[1:]), verbose.stderr)
        twice = [line for line in lines if re.search(r"packet recorded twice at byte [\d,]+, dropped$", line)]
        duplicated = sum(planted["packets"][s]["duplicated"] for s in ("video", "audio"))
        self.assertEqual(len(twice), duplicated, verbose.stderr)
        self.assertEqual(quiet.stderr, "")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
