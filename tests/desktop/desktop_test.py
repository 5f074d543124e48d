"""The desktop files as installed: launcher entry, metainfo, manual pages, MIME
type, icons and shell completion (the Debian package made of them: package_test)."""

import gzip
import os
import re
import struct
import subprocess
import tempfile
import unittest

BUILD_DIR = os.environ["KORVANE_BUILD_DIR"]
SOURCE_DIR = os.environ["KORVANE_SOURCE_DIR"]
VERSION = os.environ["KORVANE_VERSION"]
HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(SOURCE_DIR, "samples", "testcard-pal.pva")

tree = None  # the install tree, made once for all tests


def setUpModule():
    global tree
    tree = tempfile.TemporaryDirectory()
    run("cmake", "--install", BUILD_DIR, "--prefix", os.path.join(tree.name, "usr"))


def tearDownModule():
    tree.cleanup()


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, check=True, timeout=120, **kwargs)


def installed(*parts):
    return os.path.join(tree.name, "usr", *parts)


def usage_options(program):
    """The options in the table of a program's help text: the lines that begin
    with an option, up to the description."""
    usage = run(installed("bin", program), "--help").stdout
    heads = re.findall(r"(?m)^ +(-.*?)(?: {2,}|$)", usage)
    return sorted({option for head in heads for option in re.findall(r"(?<![\w-])--?[A-Za-z][\w-]*", head)})


class LauncherAndMetainfoTest(unittest.TestCase):
    def test_launcher_entry_is_valid_and_opens_pva_recordings(self):
        entry = installed("share", "applications", "korvane.desktop")
        result = run("desktop-file-validate", entry)
        self.assertEqual(result.stdout + result.stderr, "")
        with open(entry) as f:
            lines = f.read().splitlines()
        self.assertIn("Exec=korvane %f", lines)
        self.assertIn("MimeType=video/x-pva;", lines)

    def test_metainfo_is_valid_and_names_the_launcher_and_this_version(self):
        metainfo = installed("share", "metainfo", "org.korvane.korvane.metainfo.xml")
        result = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
        self.assertNotRegex(result.stdout, r"(?m)^[EWIP]:")
        with open(metainfo) as f:
            text = f.read()
        self.assertIn('<launchable type="desktop-id">korvane.desktop</launchable>', text)
        self.assertIn(f'<release version="{VERSION}"', text)
        self.assertRegex(text, r"<image>https://[^<]+/docs/dialog\.png</image>")


class ManualPageTest(unittest.TestCase):
    def render(self, page):
        path = installed("share", "man", "man1", page + ".1.gz")
        env = dict(os.environ, MANWIDTH="80", LANG="C.UTF-8")
        result = run("man", "--warnings", "-l", path, env=env)
        self.assertEqual(result.stderr, "", page)
        return result.stdout

    def test_pages_render_without_warnings_with_their_sections(self):
        for page in ("korvane", "korvane-cli"):
            with self.subTest(page=page):
                text = self.render(page)
                for section in ("SYNOPSIS", "OPTIONS", "MESSAGES", "EXIT STATUS", "EXAMPLES"):
                    self.assertRegex(text, rf"(?m)^{section}$")

    def test_pages_describe_every_option_of_the_help_text(self):
        for program in ("korvane", "korvane-cli"):
            options = re.search(r"(?ms)^OPTIONS$(.*?)^[A-Z]", self.render(program)).group(1)
            for option in usage_options(program):
                with self.subTest(program=program, option=option):
                    # An item's heading, not only a mention in another's text.
                    self.assertRegex(options, rf"(?m)^ {{7}}(?=-).*(?<![\w-]){re.escape(option)}(?![\w-])")


class MimeTypeTest(unittest.TestCase):
    """shared-mime-info, through GIO, as a file manager asks it."""

    @classmethod
    def setUpClass(cls):
        cls.files = tempfile.TemporaryDirectory()
        share = installed("share")
        # Only the installed tree and the system's types; no user database.
        cls.env = dict(
            os.environ,
            XDG_DATA_DIRS=share + ":/usr/share",
            XDG_DATA_HOME=cls.files.name + "/none",
            PATH=installed("bin") + ":" + os.environ["PATH"],  # GIO offers only programs it finds
        )
        # What the packages' triggers do on installation.
        run("update-mime-database", os.path.join(share, "mime"), env=cls.env)
        run("update-desktop-database", os.path.join(share, "applications"), env=cls.env)

    @classmethod
    def tearDownClass(cls):
        cls.files.cleanup()

    def content_type(self, path):
        result = run("gio", "info", "-a", "standard::content-type", path, env=self.env)
        return re.search(r"standard::content-type: (\S+)", result.stdout).group(1)

    def file(self, name, data):
        path = os.path.join(self.files.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_recordings_are_known_by_name_and_by_their_first_packet_header(self):
        with open(SAMPLE, "rb") as f:
            sample = f.read()
        audio_first = bytes([0x41, 0x56, 2, 0, 0x55, 0x10, 0, 4]) + bytes(4)
        cases = [
            ("the sample", SAMPLE, "video/x-pva"),
            ("a copy without extension", self.file("recording", sample), "video/x-pva"),
            ("a copy named .pav", self.file("recording.pav", sample), "video/x-pva"),
            ("an audio packet first, no extension", self.file("audio-first", audio_first), "video/x-pva"),
            ("stream id 3, no extension", self.file("not-pva", b"AV\x03" + bytes(13)), None),
            ("text named .pav", self.file("notes.pav", b"a note, not a recording\n"), None),
        ]
        for what, path, expected in cases:
            with self.subTest(what):
                found = self.content_type(path)
                if expected:
                    self.assertEqual(found, expected)
                else:
                    self.assertNotEqual(found, "video/x-pva")


    def test_the_dialog_is_offered_to_open_recordings(self):
        result = run("gio", "mime", "video/x-pva", env=self.env)
        registered = result.stdout.split("Registered applications:")[-1]
        self.assertIn("korvane.desktop", registered)


class IconTest(unittest.TestCase):
    def test_bitmaps_have_the_size_of_their_folder(self):
        for size in (48, 64, 128, 256):
            with self.subTest(size=size):
                with open(installed("share", "icons", "hicolor", f"{size}x{size}", "apps", "korvane.png"), "rb") as f:
                    header = f.read(24)
                self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack(">II", header[16:24]), (size, size))

    def test_scalable_icon_is_square(self):
        with open(installed("share", "icons", "hicolor", "scalable", "apps", "korvane.svg")) as f:
            self.assertRegex(f.read(), r'viewBox="0 0 (\d+) \1"')


class CompletionTest(unittest.TestCase):
    """What a user gets pressing Tab after korvane-cli, in bash and in zsh."""

    lines = {
        "korvane-cli --": "options",
        "korvane-cli ": ["a.pva", "b.PVA", "c.pav", "folder"],
        "korvane-cli --m2v ": ["a.pva", "b.PVA", "c.pav", "folder"],
        "korvane-cli -o ": ["a.pva", "b.PVA", "c.pav", "folder", "notes.txt"],
        "korvane-cli --output=": ["a.pva", "b.PVA", "c.pav", "folder", "notes.txt"],
        "korvane-cli -- ": ["a.pva", "b.PVA", "c.pav", "folder"],
    }

    @classmethod
    def setUpClass(cls):
        cls.files = tempfile.TemporaryDirectory()
        for name in ("a.pva", "b.PVA", "c.pav", "notes.txt"):
            open(os.path.join(cls.files.name, name), "w").close()
        os.mkdir(os.path.join(cls.files.name, "folder"))
        cls.long_options = [option for option in usage_options("korvane-cli") if option.startswith("--")]

    @classmethod
    def tearDownClass(cls):
        cls.files.cleanup()

    def check(self, offered):
        for line, expected in self.lines.items():
            with self.subTest(line=line):
                if expected == "options":
                    # zsh shows --output= as --output; bash keeps the "=".
                    names = {word.rstrip("=") for word in offered[line]}
                    self.assertLessEqual(set(self.long_options), names)
                else:
                    self.assertEqual(sorted(offered[line]), expected)

    def test_bash(self):
        script = installed("share", "bash-completion", "completions", "korvane-cli")
        offered = {}
        for line in self.lines:
            result = run("bash", os.path.join(HERE, "complete_bash.sh"), script, line, cwd=self.files.name)
            offered[line] = result.stdout.split()
        self.check(offered)

    def test_zsh(self):
        folder = installed("share", "zsh", "vendor-completions")
        result = run("zsh", "-f", os.path.join(HERE, "complete_zsh.zsh"), folder, *self.lines, cwd=self.files.name)
        offered = {}
        for row in result.stdout.splitlines():
            if row.startswith("<") and row.endswith(">"):
                current = offered.setdefault(row[1:-1], [])
            else:
                current.append(row)
        self.check(offered)


if __name__ == "__main__":
    unittest.main()
