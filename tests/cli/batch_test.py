"""Several inputs in one command: conflicts between them refuse the command before anything is
written, -n skips what exists, and a summary line closes the batch. With -j several inputs
convert at once, with the same outputs, lines, summary and exit status as one at a time."""

import os
import re
import unittest

from cli_support import SAMPLE, CliCase, recording

REC = recording()
OLD = b"an earlier output\n"
SUMMARY = re.compile(r"korvane-cli: (\d+) converted, (\d+) failed, (\d+) skipped; (\d+) bytes in \d+\.\d s")
SAMPLE_BYTES = SAMPLE.read_bytes()


class Conflicts(CliCase):
    """Two items of one command that would destroy one another's file refuse the whole command
    before anything is written, whatever their order and however the file is named."""

    # (case, files, symbolic links, hard links, options, inputs, the names the line must quote)
    CASES = [
        ("an earlier output named as an input", {"t2.pva": REC, "t2.pva.mpg": OLD}, {}, {}, [],
         ["t2.pva", "t2.pva.mpg"], ("t2.pva.mpg", "t2.pva")),
        ("the earlier output as ./", {"t2.pva": REC, "t2.pva.mpg": OLD}, {}, {}, [],
         ["t2.pva", "./t2.pva.mpg"], ("./t2.pva.mpg", "t2.pva")),
        ("the earlier output through a symbolic link", {"t2.pva": REC, "t2.pva.mpg": OLD}, {"s.mpg": "t2.pva.mpg"},
         {}, [], ["t2.pva", "s.mpg"], ("s.mpg", "t2.pva")),
        ("the earlier output through a hard link", {"t2.pva": REC, "t2.pva.mpg": OLD}, {}, {"h.mpg": "t2.pva.mpg"},
         [], ["t2.pva", "h.mpg"], ("h.mpg", "t2.pva")),
        ("named twice", {"a.pva": REC}, {}, {}, [], ["a.pva", "a.pva"], ("a.pva",)),
        ("named twice, once as ./", {"a.pva": REC}, {}, {}, [], ["a.pva", "./a.pva"], ("./a.pva", "a.pva")),
        ("named twice through a symbolic link", {"a.pva": REC}, {"b.pva": "a.pva"}, {}, [], ["a.pva", "b.pva"],
         ("b.pva", "a.pva")),
        ("named twice through a hard link", {"a.pva": REC}, {}, {"b.pva": "a.pva"}, [], ["a.pva", "b.pva"],
         ("b.pva", "a.pva")),
        ("the output is the input through a link", {"a.pva": REC}, {"out.mpg": "a.pva"}, {}, ["-o", "out.mpg"],
         ["a.pva"], ("out.mpg", "a.pva")),
        ("two inputs write one output in the output folder", {"a/x.pva": REC, "b/x.pva": REC, "out/x.pva.mpg": OLD},
         {}, {}, ["-d", "out"], ["a/x.pva", "b/x.pva"], ("a/x.pva", "b/x.pva", "out/x.pva.mpg")),
    ]

    def prepare(self, files, links, hard_links):
        """Makes the folder's files; all of them, by path, with their content."""
        self.new_folder()
        for file, data in files.items():
            self.write(file, data)
        for link, target in links.items():
            os.symlink(target, self.dir / link)
        for link, target in hard_links.items():
            os.link(self.dir / target, self.dir / link)
        return self.snapshot()

    def snapshot(self):
        return {path.relative_to(self.dir): path.read_bytes() for path in self.dir.rglob("*") if path.is_file()}

    def test_cases_in_either_order_one_at_a_time_and_at_once(self):
        for name, files, links, hard_links, options, inputs, named in self.CASES:
            for order in (inputs, inputs[::-1]):
                for jobs in ("1", "2"):
                    with self.subTest(name, order=order, jobs=jobs):
                        before = self.prepare(files, links, hard_links)
                        result = self.cli("-j", jobs, *options, *order)
                        self.assertEqual(result.returncode, 2, result.stderr)
                        lines = result.stderr.splitlines()
                        self.assertEqual(len(lines), 1, result.stderr)
                        self.assertRegex(lines[0], r"^korvane-cli: .*; nothing converted$")
                        for item in named:
                            self.assertIn(f'"{item}"', lines[0])
                        self.assertEqual(self.snapshot(), before, "nothing is written")

    def test_the_lines_say_what_is_wrong(self):
        cases = [
            (["t2.pva", "t2.pva.mpg"], '"t2.pva.mpg" is the output of "t2.pva"'),
            (["t2.pva.mpg", "t2.pva"], '"t2.pva.mpg" is the output of "t2.pva"'),
            (["t2.pva", "t2.pva"], '"t2.pva" is named twice'),
            (["t2.pva", "./t2.pva"], '"./t2.pva" is the same file as "t2.pva"'),
        ]
        self.prepare({"t2.pva": REC, "t2.pva.mpg": OLD}, {}, {})
        for args, line in cases:
            with self.subTest(args=args):
                self.assertEqual(self.cli("-q", *args).stderr, f"korvane-cli: {line}; nothing converted\n")

    def test_a_whole_folder_of_earlier_outputs_is_refused_and_left_alone(self):
        # "korvane-cli *" where earlier outputs lie beside the recordings.
        for name in ("x.pva", "y.pva"):
            self.write(name, REC)
            self.write(name + ".mpg", OLD)
        result = self.cli(*self.listing())
        self.assertEqual(result.stderr, 'korvane-cli: "x.pva.mpg" is the output of "x.pva"; nothing converted\n')
        self.assertEqual(result.returncode, 2)
        self.assertEqual(self.listing(), ["x.pva", "x.pva.mpg", "y.pva", "y.pva.mpg"])
        self.assertEqual(self.read("x.pva.mpg"), OLD)

    # (case, files, arguments, exit status, lines without the summary, files afterwards)
    RESULTS = [
        ("no-clobber", {"a.pva": REC, "a.pva.mpg": OLD, "b.pva": REC}, ["-n", "a.pva", "b.pva"], 0,
         ['a.pva: skipped: "a.pva.mpg" exists', 'b.pva: converted to "b.pva.mpg"; 0.120 s'],
         ["a.pva", "a.pva.mpg", "b.pva", "b.pva.mpg"]),
        ("no-clobber, quiet", {"a.pva": REC, "a.pva.mpg": OLD}, ["-nq", "a.pva"], 0, [], ["a.pva", "a.pva.mpg"]),
        ("a failure does not stop the batch", {"a.pva": REC, "c.pva": REC}, ["a.pva", "b.pva", "c.pva"], 1,
         ['a.pva: converted to "a.pva.mpg"; 0.120 s', 'b.pva: cannot open "b.pva": No such file or directory',
          'c.pva: converted to "c.pva.mpg"; 0.120 s'], ["a.pva", "a.pva.mpg", "c.pva", "c.pva.mpg"]),
    ]

    def test_items_without_conflict(self):
        for name, files, args, status, lines, listing in self.RESULTS:
            with self.subTest(name):
                self.prepare(files, {}, {})
                result = self.cli(*args)
                said = result.stderr.splitlines()
                self.assertEqual(said[:len(lines)], lines)
                self.assertEqual(result.returncode, status)
                self.assertEqual(self.listing(), listing)
                if "a.pva.mpg" in files:
                    self.assertEqual(self.read("a.pva.mpg"), OLD, "a skipped input's output is kept")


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
        self.assertEqual(self.cli("-q", "b.pva").stderr, 'b.pva: cannot open "b.pva": No such file or directory\n')


class AtOnce(CliCase):
    """-j N against -j 1 over a batch of real content with every kind of result in it."""

    FILES = {
        "whole.pva": SAMPLE_BYTES,
        "long.pva": SAMPLE_BYTES * 8,
        "cut.pva": SAMPLE_BYTES[:-100],
        "damaged.pva": SAMPLE_BYTES + b"XV" + bytes(20),
        "picture.png": b"\x89PNG\r\n\x1a\n" + bytes(100),
        "empty.pva": b"",
        "kept.pva": SAMPLE_BYTES,
        "again.pva": SAMPLE_BYTES[: len(SAMPLE_BYTES) // 2],
    }
    INPUTS = ["whole.pva", "long.pva", "cut.pva", "damaged.pva", "picture.png", "missing.pva", "empty.pva",
              "kept.pva", "again.pva"]

    def run_batch(self, jobs, mode):
        """Exit status, standard error without the batch's time, and every file afterwards."""
        self.new_folder()
        for name, data in self.FILES.items():
            self.write(name, data)
        # -n keeps what is there: an output of the earlier run for kept.pva.
        for output in ("kept.pva.mpg", "kept.pva.m2v", "kept.pva.ts", "kept.pva.mp2"):
            self.write(output, OLD)
        result = self.cli("-n", "-j", str(jobs), *mode, *self.INPUTS)
        stderr = re.sub(r" in \d+\.\d s$", " in (time)", result.stderr.rstrip("\n"))
        files = {name: self.read(name) for name in self.listing()}
        return result.returncode, stderr, files

    def test_outputs_lines_summary_and_status_as_one_at_a_time(self):
        for mode in ([], ["--m2v"], ["--format", "ts"], ["--demux"]):
            with self.subTest(mode=mode):
                status, stderr, files = self.run_batch(1, mode)
                self.assertEqual(status, 1)
                self.assertEqual(SUMMARY.fullmatch(stderr.splitlines()[-1].replace("(time)", "0.0 s")).groups()[:3],
                                 ("4", "4", "1"), stderr)
                for jobs in (2, 3):
                    self.assertEqual(self.run_batch(jobs, mode), (status, stderr, files), f"-j {jobs}")

    def test_lines_are_whole_and_each_names_its_input(self):
        status, stderr, _ = self.run_batch(4, [])
        lines = stderr.splitlines()
        self.assertEqual(len(lines), len(self.INPUTS) + 1)
        for line, name in zip(lines, self.INPUTS):
            self.assertTrue(line.startswith(name + ": "), line)
            rest = line[len(name) + 2:]
            self.assertEqual([other for other in self.INPUTS if other + ": " in rest], [], "another line inside it")
            self.assertNotIn("korvane-cli: ", rest)
        self.assertRegex(lines[-1], r"^korvane-cli: \d+ converted")

    def test_info_reads_at_once_and_reports_in_the_order_given(self):
        self.new_folder()
        for name, data in self.FILES.items():
            self.write(name, data)
        for form in ([], ["--json"]):
            with self.subTest(form=form):
                one_by_one, at_once = (self.cli("--info", *form, "-j", str(jobs), *self.INPUTS) for jobs in (1, 3))
                self.assertEqual(one_by_one.returncode, 1)
                self.assertEqual((at_once.returncode, at_once.stdout, at_once.stderr),
                                 (one_by_one.returncode, one_by_one.stdout, one_by_one.stderr))

    def test_a_batch_of_one_is_unchanged(self):
        self.write("whole.pva", SAMPLE_BYTES)
        self.assertEqual(self.cli("-j", "8", "whole.pva").stderr, 'whole.pva: converted to "whole.pva.mpg"; 3.746 s\n')


if __name__ == "__main__":
    unittest.main()
