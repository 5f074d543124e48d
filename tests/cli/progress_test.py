"""The progress line on a terminal: it fits the terminal's width as it is at each redraw, shows
percent for files and bytes for streams, and gives way to the result line."""

import fcntl
import os
import pty
import struct
import subprocess
import termios
import threading
import time
import unittest

from cli_support import CLI, CliCase, large_recording, recording

CLEAR = "\r\x1b[K"


class Terminal:
    """A pseudo-terminal for korvane-cli's standard error, of a width that can change."""

    def __init__(self, columns):
        self.controller, self.terminal = pty.openpty()
        self.resize(columns)
        self.received = bytearray()
        self.reader = threading.Thread(target=self._read)

    def resize(self, columns):
        fcntl.ioctl(self.controller, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))

    def _read(self):
        while True:
            try:
                chunk = os.read(self.controller, 65536)
            except OSError:  # the other side closed
                return
            if not chunk:
                return
            self.received += chunk

    def start(self, process_args, **options):
        process = subprocess.Popen(process_args, stderr=self.terminal, **options)
        os.close(self.terminal)
        self.reader.start()
        return process

    def segments(self):
        """What was drawn, redraw by redraw; the last one holds the result line."""
        self.reader.join(timeout=30)
        os.close(self.controller)
        return self.received.decode().replace("\r\n", "\n").split(CLEAR)[1:]


class ProgressLine(CliCase):
    def test_a_stream_shows_bytes_and_follows_the_width(self):
        terminal = Terminal(50)
        process = terminal.start([CLI, "-", "-o", "out"], cwd=self.dir, stdin=subprocess.PIPE)
        data = large_recording(3)
        chunks = [data[at:at + 300_000] for at in range(0, len(data), 300_000)]
        for number, chunk in enumerate(chunks):
            if number == len(chunks) // 2:
                terminal.resize(30)
            process.stdin.write(chunk)
            process.stdin.flush()
            time.sleep(0.12)
        process.stdin.close()
        self.assertEqual(process.wait(timeout=30), 0)
        *bars, result = terminal.segments()
        self.assertEqual(result, 'standard input: converted to "out"; 3.960 s\n')
        self.assertGreaterEqual(len(bars), 3, "redrawn as the bytes come")
        for bar in bars:
            self.assertLessEqual(len(bar), 49, bar)
            self.assertRegex(bar, r"^(standard input|\.\.\.[a-z ]+) +\d+\.\d MB")
        self.assertTrue(any(bar.endswith(" MB/s") for bar in bars), "the speed, once it is known")
        self.assertLessEqual(len(bars[-1]), 29, "the last redraws fit the narrower terminal")

    def test_a_file_shows_percent_with_a_long_name_shortened(self):
        name = "recordings-of-a-long-evening-" * 3 + "rec.pva"
        self.write(name, recording())
        for columns in (50, 80, 20):
            with self.subTest(columns=columns):
                terminal = Terminal(columns)
                self.assertEqual(terminal.start([CLI, name], cwd=self.dir).wait(timeout=30), 0)
                *bars, result = terminal.segments()
                self.assertEqual(result, f'{name}: converted to "{name}.mpg"; 0.120 s\n')
                self.assertTrue(bars)
                for bar in bars:
                    self.assertLessEqual(len(bar), columns - 1, bar)
                    self.assertRegex(bar, r"^\.\.\..*rec\.pva .*\d+%")
                if columns >= 50:
                    self.assertRegex(bars[0], r"\[\.+\]   0% *$")

    def test_a_batch_at_once_draws_one_line_for_all_its_inputs(self):
        names = ["a.pva", "b.pva", "c.pva"]
        for name in names:
            self.write(name, large_recording(4))
        for columns in (80, 30):
            with self.subTest(columns=columns):
                terminal = Terminal(columns)
                self.assertEqual(terminal.start([CLI, "-j", "2", *names], cwd=self.dir).wait(timeout=30), 0)
                terminal.reader.join(timeout=30)
                os.close(terminal.controller)
                lines, bars = [], []
                for piece in terminal.received.decode().replace("\r\n", "\n").split(CLEAR):
                    *whole, partial = piece.split("\n")
                    lines += whole
                    if partial:
                        bars.append(partial)
                self.assertEqual(lines[:3], [f'{name}: converted to "{name}.mpg"; 3.960 s' for name in names])
                self.assertRegex(lines[3], r"^korvane-cli: 3 converted, 0 failed, 0 skipped; ")
                self.assertTrue(bars)
                for bar in bars:
                    self.assertLessEqual(len(bar), columns - 1, bar)
                    self.assertRegex(bar, r"^[0-3]/3 done ")
                if columns == 80:
                    self.assertRegex(bars[-1], r"^3/3 done \[#+\] 100% ")

    def test_quiet_draws_nothing(self):
        self.write("rec.pva", recording())
        terminal = Terminal(80)
        self.assertEqual(terminal.start([CLI, "-q", "rec.pva"], cwd=self.dir).wait(timeout=30), 0)
        self.assertEqual(terminal.segments(), [])


if __name__ == "__main__":
    unittest.main()
