"""The command line's options in their usual forms, and the usage errors (exit status 2)."""

import unittest

from cli_support import CliCase, recording

REC = recording()


class OptionForms(CliCase):
    def test_each_form_of_the_output_option(self):
        for form in (["-o", "out.mpg"], ["-oout.mpg"], ["--output", "out.mpg"], ["--output=out.mpg"],
                     ["rec.pva", "-o", "out.mpg"]):
            with self.subTest(form=form):
                self.new_folder()
                self.write("rec.pva", REC)
                args = form if "rec.pva" in form else form + ["rec.pva"]
                result = self.cli(*args)
                self.assertEqual(result.stderr, 'rec.pva: converted to "out.mpg"; 0.120 s\n')
                self.assertEqual(self.listing(), ["out.mpg", "rec.pva"])

    def test_each_form_of_the_jobs_option(self):
        self.write("a.pva", REC)
        self.write("b.pva", REC)
        lines = ['a.pva: converted to "a.pva.mpg"; 0.120 s', 'b.pva: converted to "b.pva.mpg"; 0.120 s']
        for form in (["-j", "2"], ["-j2"], ["--jobs", "2"], ["--jobs=2"], ["-nj2"], ["a.pva", "-j", "64"]):
            with self.subTest(form=form):
                result = self.cli(*form, *[name for name in ("a.pva", "b.pva") if name not in form])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr.splitlines()[:2], lines if "-nj2" not in form else [
                    'a.pva: skipped: "a.pva.mpg" exists', 'b.pva: skipped: "b.pva.mpg" exists'])

    def test_double_dash_ends_the_options(self):
        self.write("-q", REC)
        result = self.cli("--", "-q")
        self.assertEqual(result.stderr, '-q: converted to "-q.mpg"; 0.120 s\n')

    def test_flags_group_and_a_value_may_follow_them(self):
        self.write("rec.pva", REC)
        self.write("out.mpg", b"x")
        self.assertEqual(self.cli("-nqo", "out.mpg", "rec.pva").stderr, "")
        self.assertEqual(self.read("out.mpg"), b"x", "-n took effect")

    def test_help_names_every_option_and_the_exit_statuses(self):
        result = self.cli("--help")
        self.assertEqual(result.returncode, 0)
        text = result.stdout.decode()
        for word in ("-o, --output=OUT", "-o -", "-n, --no-clobber", "-j, --jobs=N", "-q, --quiet", "--m2v", "-h, --help",
                     "--version", "--  ", "Exit status: 0", "1 when", "2 on a usage error", "not a PVA recording",
                     "holds no PVA packets", "stopped at a damaged packet at byte N"):
            self.assertIn(word, text)
        self.assertEqual(self.cli("-h").stdout, result.stdout)

    def test_version(self):
        result = self.cli("--version")
        self.assertEqual((result.returncode, result.stdout), (0, b"korvane-cli 1.0.0.1\n"))


class UsageErrors(CliCase):
    CASES = [
        ([], "no input file given"),
        (["--bogus", "rec.pva"], "unknown option --bogus"),
        (["-x", "rec.pva"], "unknown option -x"),
        (["-o", "a.mpg", "-o", "b.mpg", "rec.pva"], "-o given more than once"),
        (["-oa.mpg", "--output=b.mpg", "rec.pva"], "-o given more than once"),
        (["rec.pva", "-o"], "option -o needs a file name"),
        (["rec.pva", "--output"], "option --output needs a file name"),
        (["--output=", "rec.pva"], "-o needs a file name"),
        (["--quiet=yes", "rec.pva"], "option --quiet takes no value"),
        (["-o", "x.mpg", "rec.pva", "rec.pva"], "-o takes a single input file"),
        (["-"], "reading standard input (-) needs -o FILE, or -o - for standard output"),
        (["-j", "0", "rec.pva"], '-j takes a number from 1 to 64, not "0"'),
        (["--jobs=65", "rec.pva"], '-j takes a number from 1 to 64, not "65"'),
        (["-j", "-1", "rec.pva"], '-j takes a number from 1 to 64, not "-1"'),
        (["-j02", "rec.pva"], '-j takes a number from 1 to 64, not "02"'),
        (["-j", "2x", "rec.pva"], '-j takes a number from 1 to 64, not "2x"'),
        (["--jobs=", "rec.pva"], '-j takes a number from 1 to 64, not ""'),
        (["-j", "99999999999999999999", "rec.pva"], '-j takes a number from 1 to 64, not "99999999999999999999"'),
        (["rec.pva", "-j"], "option -j needs a number of jobs"),
        (["-j2", "--jobs", "3", "rec.pva"], "-j given more than once"),
        # At most one input may use standard input or output, -j or not.
        (["-j", "2", "-o", "-", "rec.pva", "rec.pva"], "-o takes a single input file"),
        (["-j", "2", "-", "rec.pva"], "reading standard input (-) needs -o FILE, or -o - for standard output"),
    ]

    def test_cases(self):
        self.write("rec.pva", REC)
        for args, error in self.CASES:
            with self.subTest(args=args):
                result = self.cli(*args, input=b"")
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.splitlines()[:2], [
                    f"korvane-cli: {error}",
                    "Usage: korvane-cli [-n] [-q] [-j N] [--m2v | --demux | --format mkv|mp4|ts|dvd] [-o OUT] FILE..."])
                self.assertEqual(self.listing(), ["rec.pva"], "nothing written")


if __name__ == "__main__":
    unittest.main()
