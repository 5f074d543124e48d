"""Silent MPEG audio frames and skipped P-pictures, as ffmpeg decodes them.

SilentFrames: a stream of nothing but silent frames, one per row of headers over layers, bit rates,
modes and sampling frequencies, with and without CRC, decodes to all-zero samples, one frame's
samples per frame, without a message; ffmpeg checks each crc_check.

SilentFramesInStreams: silent frames inserted between the frames of streams that ffmpeg's encoders
wrote (mp2, libtwolame with CRC, libmp3lame without its bit reservoir) leave the audio before them as
it was, are silence once the decoder's filters have run out, and add exactly their samples.

SkippedPictures: skipped P-pictures inserted behind an anchor picture of ffmpeg-encoded MPEG-2
(and MPEG-1) video, over picture sizes and field orders, decode without a message to exactly the
picture before them, and every other picture decodes as before.

Run by CTest (tests/fillers/CMakeLists.txt), which names the drivers and ffmpeg in the environment.
"""

import os
import subprocess
import tempfile
import unittest

SILENT_FRAMES = os.environ.get("KORVANE_SILENT_FRAMES", "korvane_silent_frames")
SKIPPED_PICTURES = os.environ.get("KORVANE_SKIPPED_PICTURES", "korvane_skipped_pictures")
FFMPEG = os.environ.get("KORVANE_FFMPEG", "ffmpeg")
FFPROBE = os.environ.get("KORVANE_FFPROBE", "ffprobe")


def run(command: list[str]) -> subprocess.CompletedProcess:
    return subprocess.run(command, capture_output=True, check=False)


class Work(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="korvane-fillers-")
        self.addCleanup(self._dir.cleanup)

    def path(self, name: str) -> str:
        return os.path.join(self._dir.name, name)

    def ok(self, command: list[str]) -> bytes:
        result = run(command)
        self.assertEqual(result.returncode, 0, f"{' '.join(command)}\n{result.stderr.decode(errors='replace')}")
        return result.stdout

    def decode(self, inputs: list[list[str]], outputs: list[list[str]]) -> None:
        """One ffmpeg run from the inputs (each its options and -i PATH) to the outputs (each its options
        and the output path), each output mapped from the input of its place; fails on any message."""
        command = [FFMPEG, "-nostdin", "-v", "error", "-y"]
        for arguments in inputs:
            command += arguments
        for index, arguments in enumerate(outputs):
            command += ["-map", f"{index}", *arguments]
        result = run(command)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stderr.decode(errors="replace"), "", "ffmpeg had something to say")

    def decode_audio(self, paths: list[str], check_crc: bool = True) -> list[bytes]:
        """Signed 16-bit samples of each MPEG audio stream, the channels interleaved. On a complaint of
        ffmpeg's, each stream is decoded alone to name the one it was about."""
        # Decoder options go with each input.
        crc = ["-err_detect", "crccheck+explode"] if check_crc else []
        pcm = [path + ".pcm" for path in paths]
        try:
            self.decode([[*crc, "-f", "mp3", "-i", path] for path in paths], [["-f", "s16le", out] for out in pcm])
        except AssertionError:
            for path, out in zip(paths, pcm):
                with self.subTest(os.path.basename(path)):
                    self.decode([[*crc, "-f", "mp3", "-i", path]], [["-f", "s16le", out]])
            raise
        samples = []
        for out in pcm:
            with open(out, "rb") as file:
                samples.append(file.read())
        return samples


def header_facts(header: str) -> tuple[int, int]:
    """Channels and samples per frame of a 4-byte MPEG audio header given in hex."""
    word = int(header, 16)
    mpeg1 = (word >> 19) & 0x3 == 0x3
    layer = 4 - ((word >> 17) & 0x3)
    channels = 1 if (word >> 6) & 0x3 == 0x3 else 2
    samples = 384 if layer == 1 else 1152 if layer == 2 or mpeg1 else 576
    return channels, samples


# Header (FF, ID/layer/protection_bit, bitrate_index/sampling_frequency/padding/private, mode/mode_extension/
# copyright/original/emphasis); padded as the stream would be, where the rate asks for it.
SILENT_HEADERS = [
    ("layer2_48k_stereo_192k_crc", "FFFCA404"),
    ("layer2_joint_stereo_bound8_crc", "FFFCA45C"),
    ("layer2_dual_channel", "FFFDA484"),
    ("layer2_48k_mono_96k_crc", "FFFC64C4"),
    ("layer2_44k1_table_b_crc", "FFFCA004"),
    ("layer2_48k_table_c_crc", "FFFC4404"),
    ("layer2_32k_table_d_crc", "FFFC4804"),
    ("layer2_24k_stereo_crc", "FFF48404"),
    ("layer2_22k05_joint_stereo_crc", "FFF48044"),
    ("layer2_16k_mono_crc", "FFF448C4"),
    ("layer2_private_copyright_emphasis", "FFFDA50D"),
    ("layer1_48k_stereo_crc", "FFFEC404"),
    ("layer1_44k1_mono_crc", "FFFE60C4"),
    ("layer1_joint_stereo", "FFFFC444"),
    ("layer1_24k_stereo_crc", "FFF68404"),
    ("layer3_44k1_joint_stereo_crc", "FFFA9064"),
    ("layer3_48k_mono_crc", "FFFA54C4"),
    ("layer3_32k_320k", "FFFBE804"),
    ("layer3_24k_joint_stereo_crc", "FFF28444"),
    ("layer3_22k05_mono_crc", "FFF240C4"),
    ("layer3_16k_intensity_stereo_crc", "FFF24854"),
    ("layer3_mpeg25_8k_crc", "FFE21804"),
    ("layer3_mpeg25_11k025_ms_intensity", "FFE31074"),
]


class SilentFrames(Work):
    FRAMES = 6

    def test_each_header_decodes_to_silence_of_its_length(self):
        paths = [self.path(f"{name}.mpa") for name, _ in SILENT_HEADERS]
        for (name, header), path in zip(SILENT_HEADERS, paths):
            self.ok([SILENT_FRAMES, "write", header, str(self.FRAMES), path, "--average"])
        for (name, header), pcm in zip(SILENT_HEADERS, self.decode_audio(paths)):
            with self.subTest(name):
                channels, samples = header_facts(header)
                self.assertEqual(len(pcm), self.FRAMES * samples * channels * 2)
                self.assertEqual(pcm.count(0), len(pcm), "a sample that is not zero")

    def test_layer1_joint_stereo_with_crc_decodes(self):
        # ffmpeg's Layer I check counts the allocation of both channels in all 32 subbands, also
        # above the joint stereo bound where ISO/IEC 11172-3 sends one for both: the CRC is the
        # standard's, so ffmpeg decodes the frame here without checking it.
        path = self.path("layer1_joint_stereo_crc.mpa")
        self.ok([SILENT_FRAMES, "write", "FFFEC444", str(self.FRAMES), path])
        [pcm] = self.decode_audio([path], check_crc=False)
        self.assertEqual(len(pcm), self.FRAMES * 384 * 2 * 2)
        self.assertEqual(pcm.count(0), len(pcm))

    def test_a_wrong_crc_is_caught(self):
        # The check the table relies on: one bit off in crc_check, and ffmpeg says so.
        path = self.path("wrong_crc.mpa")
        self.ok([SILENT_FRAMES, "write", "FFFCA404", "2", path])
        with open(path, "r+b") as frames:
            frames.seek(5)
            crc_low = frames.read(1)[0]
            frames.seek(5)
            frames.write(bytes([crc_low ^ 0x01]))
        result = run([FFMPEG, "-nostdin", "-v", "error", "-err_detect", "crccheck", "-f", "mp3", "-i", path,
                      "-f", "s16le", "-"])
        self.assertIn(b"CRC mismatch", result.stderr)


# Streams from ffmpeg's encoders: name, encoder arguments, muxer.
ENCODED_STREAMS = [
    ("mp2_48k_stereo_192k", ["-c:a", "mp2", "-b:a", "192k", "-ar", "48000", "-ac", "2"], "mp2"),
    ("mp2_44k1_mono_64k", ["-c:a", "mp2", "-b:a", "64k", "-ar", "44100", "-ac", "1"], "mp2"),
    ("mp2_22k05_stereo_64k", ["-c:a", "mp2", "-b:a", "64k", "-ar", "22050", "-ac", "2"], "mp2"),
    ("twolame_48k_joint_stereo_crc", ["-c:a", "libtwolame", "-mode", "joint_stereo", "-error_protection", "1",
                                      "-b:a", "192k", "-ar", "48000", "-ac", "2"], "mp2"),
    ("twolame_44k1_stereo_crc", ["-c:a", "libtwolame", "-mode", "stereo", "-error_protection", "1",
                                 "-b:a", "128k", "-ar", "44100", "-ac", "2"], "mp2"),
    ("lame_44k1_stereo_128k", ["-c:a", "libmp3lame", "-reservoir", "0", "-b:a", "128k", "-ar", "44100", "-ac", "2"],
     "mp3"),
    ("lame_24k_mono_32k", ["-c:a", "libmp3lame", "-reservoir", "0", "-b:a", "32k", "-ar", "24000", "-ac", "1"], "mp3"),
    ("lame_11k025_stereo_16k", ["-c:a", "libmp3lame", "-reservoir", "0", "-b:a", "16k", "-ar", "11025", "-ac", "2"],
     "mp3"),
]


class SilentFramesInStreams(Work):
    AFTER_FRAME = 10
    INSERTED = 5
    SETTLING_FRAMES = 2  # the synthesis filter and the Layer III overlap still sound the frame before

    def encode(self) -> list[str]:
        """Each of ENCODED_STREAMS from one second of a tone, in one ffmpeg run."""
        paths, outputs = [], []
        for name, arguments, muxer in ENCODED_STREAMS:
            paths.append(self.path(f"{name}.{muxer}"))
            tags = ["-write_xing", "0", "-id3v2_version", "0"] if muxer == "mp3" else []
            outputs.append(["-map", "0", *arguments, *tags, "-f", muxer, paths[-1]])
        self.ok([FFMPEG, "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=997:duration=1",
                 *[argument for output in outputs for argument in output]])
        return paths

    def test_inserted_frames_add_their_samples_and_sound_silence(self):
        sources = self.encode()
        filled, source_frames = [], []
        for source in sources:
            filled.append(source.replace(".mp", ".filled.mp"))
            printed = self.ok([SILENT_FRAMES, "insert", source, filled[-1], str(self.AFTER_FRAME),
                               str(self.INSERTED), "--average"]).decode().splitlines()
            source_frames.append(int(printed[1]))
        decoded = self.decode_audio(sources + filled)
        for index, (name, _, _) in enumerate(ENCODED_STREAMS):
            with self.subTest(name):
                with open(sources[index], "rb") as stream:
                    channels, samples = header_facts(stream.read(4).hex())
                before, after = decoded[index], decoded[len(sources) + index]
                frame_bytes = samples * channels * 2
                self.assertEqual(len(after), len(before) + self.INSERTED * frame_bytes)
                # ffmpeg's mp3 demuxer takes a first frame for junk when the next one's mode differs
                # (libtwolame switches between stereo and joint stereo).
                dropped = source_frames[index] - len(before) // frame_bytes
                self.assertIn(dropped, (0, 1))
                kept = (self.AFTER_FRAME + 1 - dropped) * frame_bytes
                self.assertEqual(after[:kept], before[:kept], "the audio before the silence changed")
                self.assertNotEqual(before[:kept].count(0), kept, "the source is silent itself")
                silence = after[kept + self.SETTLING_FRAMES * frame_bytes:kept + self.INSERTED * frame_bytes]
                self.assertEqual(silence.count(0), len(silence), "the inserted frames are not silent")


# Video sources: name, size, encoder arguments.
INTERLACED = ["-flags", "+ilme+ildct"]
VIDEO_SOURCES = [
    ("pal_top_field_first", "720x576", [*INTERLACED, "-top", "1"]),
    ("pal_bottom_field_first_alternate_scan", "720x576", [*INTERLACED, "-top", "0", "-alternate_scan", "1"]),
    ("704x576_progressive", "704x576", []),
    ("544x576_one_full_increment", "544x576", [*INTERLACED, "-top", "1"]),
    ("480x576_nonlinear_quantiser", "480x576", ["-non_linear_quant", "1", "-qmax", "28"]),
    ("cif_352x288", "352x288", []),
    ("ntsc_bottom_field_first", "720x480", [*INTERLACED, "-top", "0"]),
    # Neither a whole number of macroblocks wide nor high: 46 columns; 37 rows in a progressive
    # sequence, 38 (19 in each field) in an interlaced one.
    ("720x580_progressive", "720x580", []),
    ("722x578_interlaced", "722x578", [*INTERLACED, "-top", "0"]),
    ("422_chroma", "720x576", [*INTERLACED, "-top", "1", "-pix_fmt", "yuv422p"]),
    ("mpeg1_352x288", "352x288", ["-c:v", "mpeg1video"]),
]
LARGE_VIDEO_SOURCES = [
    ("hd_1920x1088", "1920x1088", []),
    ("hd_1440x1080_interlaced", "1440x1080", [*INTERLACED, "-top", "1"]),
    # Beyond 2800 lines: slice_vertical_position_extension.
    ("720x2880_tall", "720x2880", []),
]


class SkippedPictureChecks(Work):
    FRAMES = 7  # I B B P B B I: the pictures go behind the P-picture, in front of the last I-picture's headers
    INSERTED = 2

    def encode(self, sources: list[tuple[str, str, list[str]]]) -> list[str]:
        """Each source, seven pictures of a test pattern, in one ffmpeg run."""
        paths = [self.path(f"{name}.m2v") for name, _, _ in sources]
        command = [FFMPEG, "-nostdin", "-v", "error", "-y"]
        for _, size, _ in sources:
            command += ["-f", "lavfi", "-i", f"testsrc=size={size}:rate=25"]
        for index, ((_, _, arguments), path) in enumerate(zip(sources, paths)):
            command += ["-map", str(index), "-frames:v", str(self.FRAMES), "-c:v", "mpeg2video", "-pix_fmt",
                        "yuv420p", "-b:v", "6M", "-g", "6", "-bf", "2", *arguments, "-f", "mpeg2video", path]
        self.ok(command)
        return paths

    def frame_hashes(self, paths: list[str]) -> list[list[str]]:
        """MD5 of each decoded picture of each stream in display order; fails on any message of ffmpeg's."""
        hashes = [path + ".md5" for path in paths]
        self.decode([["-i", path] for path in paths], [["-fps_mode", "passthrough", "-f", "framemd5", out]
                                                       for out in hashes])
        lists = []
        for out in hashes:
            with open(out, encoding="ascii") as file:
                lines = [line for line in file.read().splitlines() if line and not line.startswith("#")]
            lists.append([line.split(",")[-1].strip() for line in lines])
        return lists

    def frames(self, path: str) -> list[tuple[str, ...]]:
        """picture type, interlaced_frame and top_field_first of each picture in display order."""
        out = self.ok([FFPROBE, "-v", "error", "-show_entries", "frame=pict_type,interlaced_frame,top_field_first",
                       "-of", "csv=p=0", path]).decode()
        return [tuple(line.split(",")[:3]) for line in out.splitlines() if line.strip()]

    def fill(self, sources: list[tuple[str, str, list[str]]], anchor: str):
        """Inserts the pictures behind the anchor-th I- or P-picture ("last": the last one) of each source
        and checks them."""
        paths = self.encode(sources)
        filled = [path.replace(".m2v", ".filled.m2v") for path in paths]
        for path, out in zip(paths, filled):
            self.ok([SKIPPED_PICTURES, path, out, anchor, str(self.INSERTED)])
        hashes = self.frame_hashes(paths + filled)
        for index, (name, _, _) in enumerate(sources):
            with self.subTest(name):
                before, after = hashes[index], hashes[len(paths) + index]
                frames = self.frames(filled[index])
                # Anchors keep their order when shown, and the inserted pictures come behind theirs.
                anchors = [i for i, (kind, *_) in enumerate(frames) if kind in ("I", "P")]
                shown = anchors[-self.INSERTED - 1] if anchor == "last" else anchors[int(anchor)]
                expected = before[:shown + 1] + [before[shown]] * self.INSERTED + before[shown + 1:]
                self.assertEqual(after, expected, "not a repeat of the picture before, or another picture changed")
                for inserted in frames[shown + 1:shown + 1 + self.INSERTED]:
                    self.assertEqual(inserted, ("P",) + frames[shown][1:], "picture type or field order differs")


class SkippedPictures(SkippedPictureChecks):
    def test_inserted_pictures_repeat_the_anchor_before_them(self):
        self.fill(VIDEO_SOURCES, "1")

    def test_inserted_at_the_end_of_the_stream(self):
        self.fill([("end", "720x576", [*INTERLACED, "-top", "1"])], "last")


class SkippedPicturesLarge(SkippedPictureChecks):
    def test_inserted_pictures_repeat_the_anchor_before_them(self):
        self.fill(LARGE_VIDEO_SOURCES, "1")


if __name__ == "__main__":
    unittest.main()
