"""The Debian package as a user gets it: its files are those the install rules
name, it depends on what the programs link, and the programs unpacked from it
(dpkg -x, into a folder of no particular place) write every kind of output,
the container outputs through the module they find beside themselves. The
same holds for cmake --install under a prefix the build was not configured
for."""

import os
import re
import subprocess
import tempfile
import unittest

BUILD_DIR = os.environ["KORVANE_BUILD_DIR"]
SOURCE_DIR = os.environ["KORVANE_SOURCE_DIR"]
VERSION = os.environ["KORVANE_VERSION"]
SAMPLE = os.path.join(SOURCE_DIR, "samples", "testcard-pal.pva")


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, check=True, timeout=180, **kwargs)


def probe_format(path):
    return run("ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "default=noprint_wrappers=1:nokey=1", path).stdout.strip()


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        work = cls.work.name
        run("cpack", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", os.path.join(work, "deb"))
        cls.package = os.path.join(work, "deb", f"korvane_{VERSION}_amd64.deb")
        cls.unpacked = os.path.join(work, "unpacked")
        run("dpkg", "-x", cls.package, cls.unpacked)
        cls.installed = os.path.join(work, "installed")
        run("cmake", "--install", BUILD_DIR, "--prefix", os.path.join(cls.installed, "opt", "elsewhere"))

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def convert(self, program, *options, output):
        """Converts the sample with the program into a fresh folder; the output's path."""
        folder = tempfile.mkdtemp(dir=self.work.name)
        target = os.path.join(folder, output)
        result = subprocess.run([program, *options, "-o", target, SAMPLE], capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return target

    def test_package_holds_the_installed_files_and_depends_on_what_the_programs_link(self):
        info = run("dpkg-deb", "--field", self.package, "Package", "Version", "Depends").stdout
        listing = run("dpkg-deb", "--contents", self.package).stdout
        self.assertIn("Package: korvane\n", info)
        self.assertIn(f"Version: {VERSION}\n", info)
        self.assertRegex(info, r"Depends: ")
        depends = re.search(r"Depends: (.*)", info).group(1)
        for library in ("libc6", "libstdc++6", "libqt6widgets6"):
            self.assertRegex(depends, rf"(^|, ){re.escape(library)} \(>= ")
        packaged = set(re.findall(r" \./(\S*[^/\s])$", listing, re.MULTILINE))
        installed = set()
        for root, _, names in os.walk(os.path.join(self.installed, "opt", "elsewhere")):
            installed.update(os.path.relpath(os.path.join(root, name), os.path.join(self.installed, "opt", "elsewhere"))
                             for name in names)
        self.assertEqual(packaged, {"usr/" + name for name in installed})
        self.assertIn("usr/share/doc/korvane/copyright", packaged)

    def test_the_unpacked_program_writes_every_output(self):
        program = os.path.join(self.unpacked, "usr", "bin", "korvane-cli")
        # (options, output name, what ffprobe calls the output's format; None: checked otherwise)
        cases = [
            ([], "rec.mpg", "mpeg"),
            (["--m2v"], "rec.m2v", "mpegvideo"),
            ([], "rec.mkv", "matroska,webm"),
            ([], "rec.mp4", "mov,mp4,m4a,3gp,3g2,mj2"),
            ([], "rec.ts", "mpegts"),
            (["--demux"], "rec", None),
        ]
        for options, output, format_name in cases:
            with self.subTest(output=output, options=options):
                target = self.convert(program, *options, output=output)
                if format_name:
                    self.assertEqual(probe_format(target), format_name)
                else:
                    self.assertEqual(probe_format(target + ".m2v"), "mpegvideo")
                    self.assertEqual(probe_format(target + ".mp2"), "mp3")
        report = run(program, "--info", SAMPLE).stdout
        self.assertIn("mpeg2video, 720x576", report)

    def test_a_program_installed_under_another_prefix_writes_matroska(self):
        program = os.path.join(self.installed, "opt", "elsewhere", "bin", "korvane-cli")
        self.assertEqual(probe_format(self.convert(program, output="rec.mkv")), "matroska,webm")


if __name__ == "__main__":
    unittest.main()
