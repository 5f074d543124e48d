"""Standard input and standard output: "-" reads the recording from standard input, "-o -"
writes the stream to standard output, byte for byte as files are converted."""

import os
import pty
import subprocess
import threading
import unittest

from cli_support import CLI, SAMPLE, CliCase, large_recording, recording

RECORDINGS = {"sample": SAMPLE.read_bytes(), "cut short": SAMPLE.read_bytes()[:-100]}


class SameBytesAsFiles(CliCase):
    """Every way in and out gives what the file-to-file conversion gives."""

    def from_stdout_pipe(self, mode):
        return self.cli(*mode, "-o", "-", "rec.pva")

    def from_stdin_pipe(self, mode):
        return self.cli(*mode, "-", "-o", "out", input=self.read("rec.pva"))

    def from_stdin_to_stdout(self, mode):
        return self.cli(*mode, "-", "-o", "-", input=self.read("rec.pva"))

    def from_stdin_file(self, mode):
        with open(self.dir / "rec.pva", "rb") as recording_file:
            return self.cli(*mode, "-", "-o", "out", stdin=recording_file)

    def from_dev_stdin(self, mode):
        return self.cli(*mode, "-o", "out", "/dev/stdin", input=self.read("rec.pva"))

    def from_fifo(self, mode):
        os.mkfifo(self.dir / "in.fifo")
        writer = threading.Thread(target=(self.dir / "in.fifo").write_bytes, args=(self.read("rec.pva"),))
        writer.start()
        result = self.cli(*mode, "-o", "out", "in.fifo")
        writer.join(timeout=30)
        return result

    def appending_to_stdout(self, mode):
        self.write("log", b"earlier\n")
        with open(self.dir / "log", "ab") as log:
            result = self.cli(*mode, "-o", "-", "rec.pva", stdout=log)
        self.assertEqual(self.read("log")[:8], b"earlier\n", "the shell's file is appended to")
        result.stdout = self.read("log")[8:]
        return result

    WAYS = {
        "file to stdout pipe": (from_stdout_pipe, 'rec.pva: converted to standard output'),
        "stdin pipe to file": (from_stdin_pipe, 'standard input: converted to "out"'),
        "stdin pipe to stdout pipe": (from_stdin_to_stdout, 'standard input: converted to standard output'),
        "stdin from a file": (from_stdin_file, 'standard input: converted to "out"'),
        "/dev/stdin by name": (from_dev_stdin, '/dev/stdin: converted to "out"'),
        "a FIFO by name": (from_fifo, 'in.fifo: converted to "out"'),
        "stdout appending to a file": (appending_to_stdout, 'rec.pva: converted to standard output'),
    }

    def test_every_way(self):
        for recording_name, data in RECORDINGS.items():
            for mode in ([], ["--m2v"], ["-j", "2"]):
                for way, (convert, line) in self.WAYS.items():
                    with self.subTest(recording=recording_name, mode=mode, way=way):
                        self.new_folder()
                        self.write("rec.pva", data)
                        expected = self.convert_file("rec.pva", *mode)
                        result = convert(self, mode)
                        self.assertEqual(result.returncode, 0, result.stderr)
                        self.assertEqual(result.stderr.splitlines()[0].split(";")[0], line)
                        written = result.stdout if "-o -" in " ".join(result.args) else self.read("out")
                        self.assertEqual(written, expected)


class StreamFailures(CliCase):
    def test_nothing_reaches_stdout_from_an_input_that_is_no_recording(self):
        for data, line in ((b"", "standard input: holds no PVA packets"),
                           (b"GIF89a" + bytes(40), "standard input: not a PVA recording")):
            with self.subTest(line):
                result = self.cli("-", "-o", "-", input=data)
                self.assertEqual((result.returncode, result.stderr, result.stdout), (1, line + "\n", b""))

    @unittest.skipUnless(os.path.exists("/dev/full"), "no /dev/full")
    def test_a_full_stdout_is_a_write_error(self):
        self.write("rec.pva", recording())
        with open("/dev/full", "wb") as full:
            result = self.cli("-o", "-", "rec.pva", stdout=full)
        self.assertEqual(result.stderr, "rec.pva: cannot write standard output: No space left on device\n")
        self.assertEqual(result.returncode, 1)

    def test_a_reader_that_goes_away_is_a_write_error(self):
        self.write("rec.pva", large_recording(16))
        with subprocess.Popen([CLI, "-o", "-", "rec.pva"], cwd=self.dir, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE) as process:
            process.stdout.read(1000)
            process.stdout.close()
            stderr = process.stderr.read().decode()
            self.assertEqual(process.wait(timeout=30), 1)
        self.assertEqual(stderr, "rec.pva: cannot write standard output: Broken pipe\n")

    def test_a_damaged_stream_ends_without_waiting_for_the_rest(self):
        with subprocess.Popen([CLI, "-", "-o", "out"], cwd=self.dir, stdin=subprocess.PIPE,
                              stderr=subprocess.PIPE) as process:
            # Enough after the damage for the reader's block to fill; the writer stays, as a
            # live source would, yet the relay waiting on it must not keep the program alive.
            try:
                process.stdin.write(recording(2) + b"XV" + bytes(300_000))
                process.stdin.flush()
            except BrokenPipeError:
                pass  # it stopped reading at the damage before all of it was written: as it should
            self.assertEqual(process.wait(timeout=30), 1)
            self.assertRegex(process.stderr.read().decode(), r"^standard input: stopped at a damaged packet at byte")
            try:
                process.stdin.close()
            except BrokenPipeError:
                pass

    def test_stdout_on_a_terminal_is_refused(self):
        self.write("rec.pva", recording())
        controller, terminal = pty.openpty()
        try:
            result = self.cli("-o", "-", "rec.pva", stdout=terminal)
        finally:
            os.close(terminal)
            os.close(controller)
        self.assertEqual(result.returncode, 2)
        self.assertTrue(result.stderr.startswith(
            "korvane-cli: standard output is a terminal; the stream is not written there\n"), result.stderr)


if __name__ == "__main__":
    unittest.main()
