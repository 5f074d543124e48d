"""Several inputs in one command: conflicts between them are refused before anything is
converted, -n skips what exists, and a summary line closes the batch."""

import os
import re
import unittest

from cli_support import CliCase, recording

REC = recording()
OLD = b"an earlier output\n"
SUMMARY = re.compile(r"korvane-cli: (\d+) converted, (\d+) failed, (\d+) skipped; (\d+) bytes in \d+\.\d s")


class Conflicts(CliCase):
    # (case, files, links, arguments, exit status, lines without the summary, files afterwards)
    CASES = [
        ("an earlier output named after its input", {"t2.pva": REC, "t2.pva.mpg": OLD}, {},
         ["t2.pva", "t2.pva.mpg"], 1,
         ['t2.pva: converted to "t2.pva.mpg"; 0.120 s', 't2.pva.mpg: refused: it is the output of "t2.pva"'],
         ["t2.pva", "t2.pva.mpg"]),
        ("an earlier output named before its input", {"t2.pva": REC, "t2.pva.mpg": OLD}, {},
         ["t2.pva.mpg", "t2.pva"], 1,
         ['t2.pva.mpg: refused: it is the output of "t2.pva"', 't2.pva: converted to "t2.pva.mpg"; 0.120 s'],
         ["t2.pva", "t2.pva.mpg"]),
        ("named twice", {"a.pva": REC}, {}, ["a.pva", "a.pva"], 1,
         ['a.pva: converted to "a.pva.mpg"; 0.120 s', "a.pva: refused: named twice"], ["a.pva", "a.pva.mpg"]),
        ("another name of the same file", {"a.pva": REC}, {"b.pva": "a.pva"}, ["a.pva", "./b.pva"], 1,
         ['a.pva: converted to "a.pva.mpg"; 0.120 s', './b.pva: refused: the same file as "a.pva"'],
         ["a.pva", "a.pva.mpg", "b.pva"]),
        ("the output is the input through a link", {"a.pva": REC}, {"out.mpg": "a.pva"}, ["-o", "out.mpg", "a.pva"],
         1, ['a.pva: refused: the output "out.mpg" is the input itself'], ["a.pva", "out.mpg"]),
        ("no-clobber", {"a.pva": REC, "a.pva.mpg": OLD, "b.pva": REC}, {}, ["-n", "a.pva", "b.pva"], 0,
         ['a.pva: skipped: "a.pva.mpg" exists', 'b.pva: converted to "b.pva.mpg"; 0.120 s'],
         ["a.pva", "a.pva.mpg", "b.pva", "b.pva.mpg"]),
        ("no-clobber, quiet", {"a.pva": REC, "a.pva.mpg": OLD}, {}, ["-nq", "a.pva"], 0, [], ["a.pva", "a.pva.mpg"]),
        ("a failure does not stop the batch", {"a.pva": REC, "c.pva": REC}, {}, ["a.pva", "b.pva", "c.pva"], 1,
         ['a.pva: converted to "a.pva.mpg"; 0.120 s', 'b.pva: cannot open "b.pva": No such file or directory',
          'c.pva: converted to "c.pva.mpg"; 0.120 s'], ["a.pva", "a.pva.mpg", "c.pva", "c.pva.mpg"]),
    ]

    def test_cases(self):
        for name, files, links, args, status, lines, listing in self.CASES:
            with self.subTest(name):
                self.new_folder()
                for file, data in files.items():
                    self.write(file, data)
                for link, target in links.items():
                    os.symlink(target, self.dir / link)
                result = self.cli(*args)
                said = result.stderr.splitlines()
                self.assertEqual(said[:len(lines)], lines)
                self.assertEqual(result.returncode, status)
                self.assertEqual(self.listing(), listing)
                if "a.pva.mpg" in files:
                    self.assertEqual(self.read("a.pva.mpg"), OLD, "a skipped input's output is kept")

    def test_a_whole_folder_leaves_earlier_outputs_alone(self):
        # "korvane-cli *" where earlier outputs lie beside the recordings.
        for name in ("x.pva", "y.pva"):
            self.write(name, REC)
            self.write(name + ".mpg", OLD)
        result = self.cli(*self.listing())
        self.assertEqual(result.stderr.splitlines()[:4], [
            'x.pva: converted to "x.pva.mpg"; 0.120 s', 'x.pva.mpg: refused: it is the output of "x.pva"',
            'y.pva: converted to "y.pva.mpg"; 0.120 s', 'y.pva.mpg: refused: it is the output of "y.pva"'])
        self.assertEqual(self.listing(), ["x.pva", "x.pva.mpg", "y.pva", "y.pva.mpg"], "no .mpg.mpg")
        self.assertEqual(result.returncode, 1)


class Summary(CliCase):
    def test_a_batch_ends_with_a_summary(self):
        self.write("a.pva", REC)
        self.write("b.pva", REC)
        self.write("b.pva.mpg", OLD)
        self.write("c.pva", b"")
        result = self.cli("-n", "a.pva", "b.pva", "c.pva", "d.pva")
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 5)
        self.assertEqual(SUMMARY.fullmatch(lines[-1]).groups(), ("1", "2", "1", str(len(REC))))

    def test_one_input_has_no_summary_and_quiet_has_none(self):
        self.write("a.pva", REC)
        self.assertEqual(self.cli("a.pva").stderr, 'a.pva: converted to "a.pva.mpg"; 0.120 s\n')
        self.assertEqual(self.cli("-q", "a.pva", "a.pva").stderr, "a.pva: refused: named twice\n")


if __name__ == "__main__":
    unittest.main()
