"""The command line's options in their usual forms, and the usage errors (exit status 2)."""

import unittest

from cli_support import SAMPLE, CliCase, recording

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
        # The output folder.
        (["-d", "nodir", "rec.pva"], 'the output folder "nodir" is not a folder that exists'),
        (["-o", "nodir/", "rec.pva"], 'the output folder "nodir/" is not a folder that exists'),
        (["-d", "rec.pva", "rec.pva"], 'the output folder "rec.pva" is not a folder that exists'),
        (["-d", ".", "-o", "x.mpg", "rec.pva"], "-o and -d both name where the outputs go: give one of them"),
        (["-d", ".", "-d", ".", "rec.pva"], "-d given more than once"),
        (["--output-dir=", "rec.pva"], "-d needs a folder"),
        (["rec.pva", "-d"], "option -d needs a folder"),
        (["-o", "./", "rec.pva", "rec.pva"],
         "-o takes a single input file; -d FOLDER puts the outputs of several into a folder"),
        (["--info", "-d", ".", "rec.pva"],
         "--info converts nothing: it takes neither --m2v, --demux, --format, --dvd-chapters, --keep, --remove, "
         "--edl, -o, -d nor -n"),
        # The parts to keep.
        (["--keep", "1-2", "--remove", "3-4", "rec.pva"], "--keep, --remove and --edl each give the parts: give one of them"),
        (["--keep", "1-2", "--keep", "3-4", "rec.pva"], "--keep given more than once"),
        (["--keep=", "rec.pva"], "--keep needs parts: START-END[,START-END...]"),
        (["--remove", "2:00-1:00", "rec.pva"], '--remove part "2:00-1:00" does not end after it begins'),
        (["--keep", "1-2;3-4", "rec.pva"],
         '--keep takes START-END[,START-END...] with times as [[HH:]MM:]SS[.fff], not "1-2;3-4"'),
        (["--info", "--keep", "1-2", "rec.pva"],
         "--info converts nothing: it takes neither --m2v, --demux, --format, --dvd-chapters, --keep, --remove, "
         "--edl, -o, -d nor -n"),
        (["--info", "--keyframes", "rec.pva"], "--keyframes goes with --info --json"),
    ]

    def test_cases(self):
        self.write("rec.pva", REC)
        for args, error in self.CASES:
            with self.subTest(args=args):
                result = self.cli(*args, input=b"")
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.splitlines()[:2], [
                    f"korvane-cli: {error}",
                    "Usage: korvane-cli [-n] [-q] [-j N] [--m2v | --demux | --format mkv|mp4|ts|dvd] [-o OUT | -d DIR] "
                    "FILE..."])
                self.assertEqual(self.listing(), ["rec.pva"], "nothing written")



class OutputNameAgainstKind(CliCase):
    """An output whose extension names another kind of file than the one the command writes is a
    usage error that names both; a name the table does not know is taken for the program stream
    and --m2v only."""

    # (options, -o, what the error says the name is, or None when the command is taken)
    CASES = [
        (["--m2v"], "v.mkv", "a Matroska file"),
        (["--m2v"], "v.mpg", "an MPEG program stream"),
        (["--format", "mkv"], "y.mp4", "an MP4 file"),
        (["--format", "mp4"], "y.MKV", "a Matroska file"),
        (["--format", "ts"], "y.mkv", "a Matroska file"),
        (["--format", "dvd"], "y.mpg", "an MPEG program stream"),
        (["--format", "mkv"], "y.webm", "a WebM file"),
        ([], "y.avi", "an AVI file"),
        ([], "y.m2v", "an MPEG video elementary stream"),
        ([], "y.mp2", "an MPEG audio stream"),
        ([], "y.pva", "a PVA recording"),
        (["--format", "mkv"], "y.film", "is not named as the output's kind"),
        (["--format", "dvd"], "y.film", "is not named as the output's kind"),
        # Taken: the kind's own names, any case, names without an extension, unknown ones for the
        # program stream and --m2v, and --demux, which appends its own extensions.
        (["--m2v"], "v.M2V", None),
        (["--m2v"], "v.es", None),
        (["--m2v"], "video", None),
        ([], "y.film", None),
        ([], "y.MPEG", None),
        ([], "sub.d/y", None),
        (["--format", "mkv"], "y.mkv", None),
        (["--format", "mp4"], "y.m4v", None),
        (["--format", "ts"], "out", None),
        (["--demux"], "y.avi", None),
    ]

    def test_cases(self):
        for options, output, error in self.CASES:
            with self.subTest(options=options, output=output):
                self.new_folder()
                self.write("rec.pva", SAMPLE.read_bytes())
                (self.dir / "sub.d").mkdir()
                result = self.cli(*options, "-o", output, "rec.pva")
                if error is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    continue
                self.assertEqual(result.returncode, 2)
                line = result.stderr.splitlines()[0]
                self.assertTrue(line.startswith(f'korvane-cli: -o "{output}" '), line)
                self.assertIn(error, line)
                self.assertIn(options[0] if options else "program stream", line, "the kind asked for")
                self.assertEqual(self.listing(), ["rec.pva", "sub.d"], "nothing written")

    def test_conversions_that_name_their_output_rightly_are_unchanged(self):
        self.write("rec.pva", REC)
        self.assertEqual(self.cli("-o", "a.mpg", "rec.pva").stderr, 'rec.pva: converted to "a.mpg"; 0.120 s\n')
        self.assertEqual(self.cli("--m2v", "-o", "a.m2v", "rec.pva").returncode, 0)


if __name__ == "__main__":
    unittest.main()
