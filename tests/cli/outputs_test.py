"""Outputs never destroy anything: a file already at the output path stays byte for byte as it
was unless a conversion finishes, no partial file appears under the output's name, and no
temporary file is left behind, whether the conversion fails, is refused or is interrupted."""

import os
import re
import resource
import signal
import stat
import subprocess
import threading
import time
import unittest

from cli_support import CLI, SAMPLE, CliCase, large_recording, pattern, recording

KEEP = pattern(1_000_000, 9)  # what the user already had at the output path
REC = recording()


def limit_file_size(limit):
    """For the child: files may grow to limit bytes, and a write beyond fails with EFBIG."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


class ExistingOutputIsKept(CliCase):
    # (case, files, arguments, exit status, the line on standard error, limit on file size)
    CASES = [
        ("not a recording", {"pic.png": b"\x89PNG\r\n\x1a\n"}, ["-o", "keep.mpg", "pic.png"], 1,
         "pic.png: not a PVA recording", None),
        ("empty", {"empty.pva": b""}, ["-o", "keep.mpg", "empty.pva"], 1, "empty.pva: holds no PVA packets", None),
        ("missing input", {}, ["-o", "keep.mpg", "nosuch.pva"], 1,
         'nosuch.pva: cannot open "nosuch.pva": No such file or directory', None),
        ("refused: the output is the input", {}, ["-o", "keep.mpg", "keep.mpg"], 2,
         'korvane-cli: the output "keep.mpg" of "keep.mpg" is the input itself; nothing converted', None),
        ("write fails", {"rec.pva": large_recording(2)}, ["-o", "keep.mpg", "rec.pva"], 1,
         'rec.pva: cannot write "keep.mpg": File too large', 600_000),
        ("write fails, elementary stream", {"rec.pva": large_recording(2)}, ["--m2v", "-o", "keep.m2v", "rec.pva"],
         1, 'rec.pva: cannot write "keep.m2v": File too large', 600_000),
        ("skipped", {"rec.pva": REC}, ["-n", "-o", "keep.mpg", "rec.pva"], 0,
         'rec.pva: skipped: "keep.mpg" exists', None),
    ]

    def test_cases(self):
        for name, files, args, status, line, size_limit in self.CASES:
            with self.subTest(name):
                self.new_folder()
                kept = args[args.index("-o") + 1]
                self.write(kept, KEEP)
                for file, data in files.items():
                    self.write(file, data)
                before = self.listing()
                result = self.cli(*args, preexec_fn=limit_file_size(size_limit) if size_limit else None)
                self.assertEqual(result.stderr, line + "\n")
                self.assertEqual(result.returncode, status)
                self.assertEqual(self.read(kept), KEEP)
                self.assertEqual(self.listing(), before, "no temporary file is left")

    def test_no_partial_file_under_a_new_name(self):
        self.write("rec.pva", large_recording(2))
        result = self.cli("-o", "new.mpg", "rec.pva", preexec_fn=limit_file_size(600_000))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(self.listing(), ["rec.pva"])


class Interrupts(CliCase):
    """SIGINT, SIGTERM and SIGHUP in the middle of a conversion: the temporary file goes, the
    existing output stays, one line says so, and the program ends by the signal."""

    def wait_for_temporary(self, process):
        """The temporary output, once the run has written into it."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            for name in self.listing():
                path = self.dir / name
                if name.startswith(".") and path.exists() and path.stat().st_size > 0:
                    return name
            self.assertIsNone(process.poll(), "the conversion ended before it could be interrupted")
            time.sleep(0.0005)
        self.fail("no temporary output appeared")

    def test_signals_while_reading_standard_input(self):
        data = large_recording(4)
        for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signum.name):
                self.new_folder()
                self.write("keep.mpg", KEEP)
                with subprocess.Popen([CLI, "-", "-o", "keep.mpg"], cwd=self.dir, stdin=subprocess.PIPE,
                                      stderr=subprocess.PIPE) as process:
                    process.stdin.write(data[:2_000_000])
                    process.stdin.flush()
                    temporary = self.wait_for_temporary(process)
                    self.assertTrue(temporary.startswith(".keep.mpg.") and temporary.endswith(".part"), temporary)
                    process.send_signal(signum)
                    try:  # the run notices the signal at its next packet
                        process.stdin.write(data[2_000_000:])
                        process.stdin.close()
                    except BrokenPipeError:
                        pass
                    stderr = process.stderr.read().decode()
                    self.assertEqual(process.wait(timeout=30), -signum, "ends by the signal")
                self.assertRegex(stderr, r'^standard input: interrupted at byte \d+; "keep.mpg" is left as it was\n$')
                self.assertEqual(self.read("keep.mpg"), KEEP)
                self.assertEqual(self.listing(), ["keep.mpg"])

    def test_sigint_in_the_middle_of_a_large_recording(self):
        data = large_recording(64)
        self.write("rec.pva", data)
        self.write("keep.mpg", KEEP)
        with subprocess.Popen([CLI, "-o", "keep.mpg", "rec.pva"], cwd=self.dir, stderr=subprocess.PIPE) as process:
            self.wait_for_temporary(process)
            process.send_signal(signal.SIGINT)
            stderr = process.stderr.read().decode()
            self.assertEqual(process.wait(timeout=30), -signal.SIGINT)
        match = re.fullmatch(r'rec.pva: interrupted at byte (\d+); "keep.mpg" is left as it was\n', stderr)
        self.assertIsNotNone(match, stderr)
        self.assertLess(int(match.group(1)), len(data), "caught in the middle")
        self.assertEqual(self.read("keep.mpg"), KEEP)
        self.assertEqual(self.listing(), ["keep.mpg", "rec.pva"])

    def wait_for_temporaries(self, process, count):
        """The temporary outputs, once that many runs have written into theirs."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            written = [name for name in self.listing()
                       if name.endswith(".part") and (self.dir / name).exists() and (self.dir / name).stat().st_size > 0]
            if len(written) >= count:
                return written
            self.assertIsNone(process.poll(), "the batch ended before it could be interrupted")
            time.sleep(0.0005)
        self.fail(f"fewer than {count} temporary outputs appeared")

    def test_sigint_stops_every_conversion_of_a_batch_at_once(self):
        data = large_recording(48)
        for name in ("a.pva", "b.pva"):
            self.write(name, data)
            self.write(name + ".mpg", KEEP)
        self.write("c.pva", REC)
        with subprocess.Popen([CLI, "-j", "2", "a.pva", "b.pva", "c.pva"], cwd=self.dir,
                              stderr=subprocess.PIPE) as process:
            self.wait_for_temporaries(process, 2)
            process.send_signal(signal.SIGINT)
            stderr = process.stderr.read().decode()
            self.assertEqual(process.wait(timeout=30), -signal.SIGINT)
        lines = stderr.splitlines()
        self.assertEqual(len(lines), 3, stderr)
        for line, name in zip(lines, ("a.pva", "b.pva")):
            match = re.fullmatch(rf'{name}: interrupted at byte (\d+); "{name}.mpg" is left as it was', line)
            self.assertIsNotNone(match, stderr)
            self.assertLess(int(match.group(1)), len(data), "caught in the middle")
        self.assertRegex(lines[2], r"^korvane-cli: 0 converted, 2 failed, 0 skipped, 1 not started; ")
        self.assertEqual(self.listing(), ["a.pva", "a.pva.mpg", "b.pva", "b.pva.mpg", "c.pva"])
        for name in ("a.pva.mpg", "b.pva.mpg"):
            self.assertEqual(self.read(name), KEEP)

    def test_sigint_ends_a_conversion_waiting_for_a_fifo_beside_another(self):
        # The kernel gives the signal to one thread; the one that waits for the FIFO's writer
        # must hear of it too.
        os.mkfifo(self.dir / "in.fifo")
        self.write("rec.pva", REC)
        with subprocess.Popen([CLI, "-j", "2", "in.fifo", "rec.pva"], cwd=self.dir,
                              stderr=subprocess.PIPE) as process:
            deadline = time.monotonic() + 30
            while not (self.dir / "rec.pva.mpg").exists() and time.monotonic() < deadline:
                time.sleep(0.001)
            process.send_signal(signal.SIGINT)
            try:
                self.assertEqual(process.wait(timeout=10), -signal.SIGINT)
            finally:
                process.kill()
            stderr = process.stderr.read().decode()
        self.assertEqual(stderr.splitlines()[:2], ['in.fifo: interrupted at byte 0; "in.fifo.mpg" is left as it was',
                                                   'rec.pva: converted to "rec.pva.mpg"; 0.120 s'])
        self.assertEqual(self.listing(), ["in.fifo", "rec.pva", "rec.pva.mpg"])

class Replacing(CliCase):
    def test_a_finished_conversion_replaces_the_output(self):
        self.write("rec.pva", REC)
        self.write("damaged.pva", REC + b"XV" + bytes(20))
        for source in ("rec.pva", "damaged.pva"):
            with self.subTest(source):
                self.write("keep.mpg", KEEP)
                self.cli("-o", "keep.mpg", source)
                self.assertEqual(self.read("keep.mpg"), self.convert_file("rec.pva"))
                self.assertEqual(self.listing(), ["damaged.pva", "keep.mpg", "rec.pva"])

    def test_a_symbolic_link_keeps_pointing_at_the_replaced_file(self):
        self.write("rec.pva", REC)
        self.write("elsewhere/real.mpg", KEEP)
        os.symlink("elsewhere/real.mpg", self.dir / "link.mpg")
        os.symlink("elsewhere/new.mpg", self.dir / "dangling.mpg")
        for link, target in (("link.mpg", "elsewhere/real.mpg"), ("dangling.mpg", "elsewhere/new.mpg")):
            with self.subTest(link):
                self.assertEqual(self.cli("-o", link, "rec.pva").returncode, 0)
                self.assertTrue((self.dir / link).is_symlink())
                self.assertEqual(self.read(target), self.convert_file("rec.pva"))
        self.assertEqual(sorted(os.listdir(self.dir / "elsewhere")), ["new.mpg", "real.mpg"])

    def test_new_and_replaced_outputs_get_the_permissions_of_a_new_file(self):
        self.write("rec.pva", REC)
        self.write("old.mpg", KEEP)
        os.chmod(self.dir / "old.mpg", 0o600)
        for output in ("new.mpg", "old.mpg"):
            with self.subTest(output):
                result = self.cli("-o", output, "rec.pva", preexec_fn=lambda: os.umask(0o027))
                self.assertEqual(result.returncode, 0)
                self.assertEqual(stat.S_IMODE((self.dir / output).stat().st_mode), 0o640)

    def test_a_fifo_is_written_in_place(self):
        # (Devices are not tried here: a fault would rename a file over one. The unit tests
        # check that decision before anything is renamed; /dev/full in the message table.)
        self.write("rec.pva", REC)
        os.mkfifo(self.dir / "out.fifo")
        received = []
        reader = threading.Thread(target=lambda: received.append((self.dir / "out.fifo").read_bytes()))
        reader.start()
        result = self.cli("-o", "out.fifo", "rec.pva")
        reader.join(timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(received, [self.convert_file("rec.pva")])
        self.assertTrue(stat.S_ISFIFO((self.dir / "out.fifo").lstat().st_mode))



class OutputFolder(CliCase):
    """-d FOLDER, and -o naming a folder for one input: each output under its usual name in the
    folder, for every kind of output and with -j, and nothing beside the inputs (which may lie on
    read-only media)."""

    # (options, the outputs of in/rec.pva)
    MODES = [
        ([], ["rec.pva.mpg"]),
        (["--m2v"], ["rec.pva.m2v"]),
        (["--demux"], ["rec.pva.m2v", "rec.pva.mp2"]),
        (["--format", "mkv"], ["rec.pva.mkv"]),
        (["--format", "mp4"], ["rec.pva.mp4"]),
        (["--format", "ts"], ["rec.pva.ts"]),
    ]
    WAYS = [["-d", "out"], ["--output-dir=out/"], ["-o", "out/"], ["-o", "out"]]

    def test_every_kind_of_output_goes_into_the_folder(self):
        sample = SAMPLE.read_bytes()
        for options, outputs in self.MODES:
            for way in self.WAYS:
                with self.subTest(options=options, way=way):
                    self.new_folder()
                    self.write("in/rec.pva", sample)
                    (self.dir / "out").mkdir()
                    result = self.cli("-q", *options, *way, "in/rec.pva")
                    self.assertEqual((result.returncode, result.stderr), (0, ""))
                    self.assertEqual(sorted(os.listdir(self.dir / "out")), outputs)
                    self.assertEqual(os.listdir(self.dir / "in"), ["rec.pva"])

    def test_a_batch_at_once_puts_each_output_in_the_folder(self):
        self.write("a.pva", REC)
        self.write("in/b.pva", REC)
        (self.dir / "out").mkdir()
        result = self.cli("-j", "2", "-d", "out", "a.pva", "in/b.pva")
        self.assertEqual(result.stderr.splitlines()[:2], ['a.pva: converted to "out/a.pva.mpg"; 0.120 s',
                                                          'in/b.pva: converted to "out/b.pva.mpg"; 0.120 s'])
        self.assertEqual(sorted(os.listdir(self.dir / "out")), ["a.pva.mpg", "b.pva.mpg"])
        self.assertEqual(self.read("out/a.pva.mpg"), self.read("out/b.pva.mpg"))

    def test_no_clobber_looks_in_the_folder(self):
        self.write("rec.pva", REC)
        self.write("out/rec.pva.mpg", KEEP)
        result = self.cli("-n", "-d", "out", "rec.pva")
        self.assertEqual(result.stderr, 'rec.pva: skipped: "out/rec.pva.mpg" exists\n')
        self.assertEqual(self.read("out/rec.pva.mpg"), KEEP)


if __name__ == "__main__":
    unittest.main()
