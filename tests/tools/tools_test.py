#!/usr/bin/env python3
"""Tests of the test tools themselves, on a source with unique content made at test time: its
ground truth against ffprobe, the frame-by-frame sync check on outputs that ffmpeg makes from the
source (clean, with the audio shifted, with frames left out, as a demux pair), the damage table's
records against what a resyncing reader gets out of each damaged recording, and korvane-cli's
outputs of the clean recording.

Run with --make-source once to encode the source into $KORVANE_TOOLS_WORK; $KORVANE_CLI names
korvane-cli for the KorvaneOutputs group."""

from __future__ import annotations

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOLS = Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS))

import es_frames  # noqa: E402
import frame_sync  # noqa: E402
import ground_truth  # noqa: E402
import mpeg_ps  # noqa: E402
import output_decode  # noqa: E402
import output_frames  # noqa: E402
import pva_format as pva  # noqa: E402
import pva_writer  # noqa: E402

WORK = Path(os.environ.get("KORVANE_TOOLS_WORK", "tools-work"))
CLI = os.environ.get("KORVANE_CLI", "korvane-cli")
SOURCE, TRUTH = WORK / "pal.mpg", WORK / "pal.truth.json"
SECONDS = "3"
WRITER_OPTIONS = ["--seed", "5", "--pre-bytes", "--split-audio"]
EVERY_EXPECTATION = ["present", "no-duplicates", "in-order", "no-inserted", "no-damaged", "decodes-clean"]


def make_source() -> None:
    WORK.mkdir(parents=True, exist_ok=True)
    subprocess.run([sys.executable, str(TOOLS / "encode_source.py"), "pal", SECONDS, str(SOURCE), "--unique",
                    "--truth", str(TRUTH)], check=True)


def truth() -> dict:
    return json.loads(TRUTH.read_text())


def ffmpeg(*arguments: str) -> None:
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *arguments], check=True, stdin=subprocess.DEVNULL)


def write_recording(path: Path, *options: str) -> None:
    subprocess.run([sys.executable, str(TOOLS / "pva_writer.py"), str(SOURCE), str(path), *WRITER_OPTIONS, *options],
                   check=True)


def demux_delay_ms(known: dict) -> float:
    """The audio delay of the source's own demux pair: its first audio frame against its first
    picture shown."""
    return (known["audio"]["frames"][0]["time"] - min(p["time"] for p in known["video"]["pictures"])) * 1000


class GroundTruth(unittest.TestCase):

    def test_every_picture_and_audio_frame_at_ffprobes_time(self):
        """ffprobe's parser cuts the source into the same pictures and frames, in the same
        order, and where it knows a packet's PTS, the truth has the same time."""
        known = truth()
        for stream, items in (("v", known["video"]["pictures"]), ("a", known["audio"]["frames"])):
            with self.subTest(stream):
                probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                        "packet=pts_time", "-of", "csv=p=0", str(SOURCE)],
                                       capture_output=True, text=True, check=True)
                times = [line.strip(",") for line in probe.stdout.split()]
                self.assertEqual(len(times), len(items))
                stamped = [(float(t), item["time"]) for t, item in zip(times, items) if t != "N/A"]
                self.assertGreater(len(stamped), len(items) // 2)
                for theirs, ours in stamped:
                    self.assertAlmostEqual(theirs, ours, delta=2e-5)

    def test_keys_ignore_the_headers_a_converter_may_change(self):
        """broken_link set in every group of pictures header, every sequence header but the first
        dropped, zero stuffing put in front of every picture: the pictures keep their keys. A
        changed slice byte does not."""
        es = b"".join(p.payload for p in mpeg_ps.read_program_stream(SOURCE.read_bytes())
                      .pes_packets(mpeg_ps.VIDEO_STREAM))
        codes = list(es_frames.start_codes(es))
        changed, sequence_headers, dropping = bytearray(es[:codes[0][0]]), 0, False
        for (at, code), end in zip(codes, [a for a, _ in codes[1:]] + [len(es)]):
            part = bytearray(es[at:end])
            if code == es_frames.SEQUENCE_HEADER:
                sequence_headers += 1
                dropping = sequence_headers > 1
            elif code in (es_frames.GROUP_START, es_frames.PICTURE_START):
                dropping = False
            if code == es_frames.GROUP_START:
                part[7] |= 0x20
            if code == es_frames.PICTURE_START:
                changed += b"\x00\x00"
            changed += b"" if dropping else part
        self.assertGreater(sequence_headers, 1)
        wanted = [p["key"] for p in truth()["video"]["pictures"]]
        self.assertEqual([p.key for p in es_frames.video_pictures(bytes(changed))], wanted)
        slice_at = es.find(b"\x00\x00\x01\x01") + 8
        damaged = es[:slice_at] + bytes([es[slice_at] ^ 0x10]) + es[slice_at + 1:]
        self.assertNotEqual(es_frames.video_pictures(damaged)[0].key, wanted[0])

    def test_a_source_with_repeated_content_is_refused(self):
        """ffmpeg's plain sources repeat: a tone repeats audio frames within 4 s, colour bars repeat
        the coded P- and B-pictures of each group (2 s) and decode to one picture (1 s)."""
        for standard, seconds, decode, message in (("pal", "4", False, "audio frame 127 has the same content"),
                                                   ("ntsc", "2", False, "picture 28 has the same content"),
                                                   ("ntsc", "1", True, "decoded picture 3 has the same content")):
            with self.subTest(standard=standard, seconds=seconds), tempfile.TemporaryDirectory() as folder:
                plain = Path(folder) / "plain.mpg"
                subprocess.run([sys.executable, str(TOOLS / "encode_source.py"), standard, seconds, str(plain)],
                               check=True)
                with self.assertRaisesRegex(ground_truth.TruthError, message):
                    ground_truth.from_file(plain, decode)


class SyncCheck(unittest.TestCase):
    """frame_sync on outputs that ffmpeg makes from the source, with known faults put in."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.work = Path(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def remux(self, name: str, *options: str) -> Path:
        """ffmpeg's stream copy of the source into name; options go in front of the output."""
        output = self.work / name
        ffmpeg("-fflags", "+genpts", "-i", str(SOURCE), *options, "-c", "copy", str(output))
        return output

    def test_clean_outputs_have_every_frame_at_one_offset(self):
        # 95443 s: the 33-bit clock wraps 0.7 s in, between an anchor picture and its B-pictures.
        outputs = {"mkv": self.remux("clean.mkv"), "ts": self.remux("clean.ts"), "program stream": SOURCE,
                   "program stream across 2^33": self.remux("wrap.mpg", "-output_ts_offset", "95443", "-f", "vob"),
                   "DVD VOB, navigation packs": self.remux("clean.vob", "-f", "dvd")}
        for name, output in outputs.items():
            with self.subTest(name):
                report = frame_sync.check_file(truth(), output, expect=EVERY_EXPECTATION)
                self.assertTrue(report.ok, frame_sync.describe(report))
                self.assertEqual((report.video.kept, report.audio.kept),
                                 (report.video.source_frames, report.audio.source_frames))
        self.assertEqual(frame_sync.check_file(truth(), SOURCE, decode=False).offset, 0.0)

    def test_audio_shifted_by_more_than_half_a_frame_breaks_sync(self):
        """The audio frame lasts 24 ms: 10 ms late is within half of it, 14 ms and 24 ms are not."""
        for shift, in_sync in ((0.010, True), (0.014, False), (0.024, False)):
            with self.subTest(shift=shift):
                output = self.remux(f"shift{shift}.mkv", "-fflags", "+genpts", "-itsoffset", str(shift),
                                    "-i", str(SOURCE), "-map", "0:v", "-map", "1:a", "-copyts")
                report = frame_sync.check_file(truth(), output, decode=False)
                self.assertEqual(report.ok, in_sync, frame_sync.describe(report))
                self.assertEqual(report.video.breaks, [])
                if not in_sync:
                    [run] = report.audio.breaks
                    self.assertEqual(run["frames"], report.audio.source_frames)
                    self.assertAlmostEqual(run["deviation_ms"][0], shift * 1000, delta=1.0)

    def test_frames_left_out_are_listed_with_their_source_times(self):
        output = self.remux("drop.mkv", "-bsf:a", "noise=drop='between(n\\,40\\,59)'")
        frames = truth()["audio"]["frames"]
        report = frame_sync.check_file(truth(), output, expect=["present"], decode=False)
        self.assertEqual(report.audio.missing, [{"first": 40, "last": 59, "count": 20, "start": frames[40]["time"],
                                                 "end": frames[59]["time"] + 0.024, "where": "inside"}])
        self.assertEqual((report.audio.breaks, report.video.missing), ([], []))
        self.assertEqual(report.failures, [f"audio: source frames 40-59 ({frames[40]['time']:.3f} s) are missing"])
        lost = frame_sync.Lost("audio", frames[40]["time"], frames[60]["time"])
        self.assertTrue(frame_sync.check_file(truth(), output, lost=[lost], expect=["present"], decode=False).ok)

    def test_a_demux_pair_plays_by_frame_count_and_drifts_where_frames_are_gone(self):
        """Without a clock, the audio after 20 frames left out plays 480 ms early."""
        video, audio = self.work / "pair.m2v", self.work / "pair.mp2"
        ffmpeg("-i", str(SOURCE), "-map", "0:v", "-c", "copy", "-f", "mpeg2video", str(video),
               "-map", "0:a", "-c", "copy", "-f", "mp2", str(audio))
        known = truth()
        delay_ms = demux_delay_ms(known)
        report = frame_sync.check_file(known, video, delay_ms=delay_ms, expect=EVERY_EXPECTATION)
        self.assertTrue(report.ok, frame_sync.describe(report))
        frames = known["audio"]["frames"]
        data = audio.read_bytes()
        audio.write_bytes(data[:frames[40]["es"][0]] + data[frames[60]["es"][0]:])
        report = frame_sync.check_file(known, video, delay_ms=delay_ms, decode=False)
        [run] = report.audio.breaks
        self.assertEqual((run["source"], run["frames"]), ([60, len(frames) - 1], len(frames) - 60))
        self.assertAlmostEqual(run["deviation_ms"][1], -480.0, delta=0.01)

    def test_damaged_doubled_and_reordered_frames_are_told(self):
        """A picture with a byte changed in a slice is found by its other slices and ffmpeg
        complains of it; an audio frame twice and two swapped are counted."""
        ps = mpeg_ps.read_program_stream(SOURCE.read_bytes())
        video = bytearray(ps.elementary_stream(mpeg_ps.VIDEO_STREAM))
        begin, end = truth()["video"]["pictures"][40]["es"]
        inside = video.find(b"\x00\x00\x01\x10", begin, end) + 40     # well inside the picture's slice 16
        video[inside] ^= 0xFF
        (self.work / "pair.m2v").write_bytes(video)
        audio = ps.elementary_stream(mpeg_ps.AUDIO_STREAM)
        frames = [audio[a:b] for a, b in (f["es"] for f in truth()["audio"]["frames"])]
        reordered = frames[:31] + frames[30:50] + [frames[51], frames[50]] + frames[52:]
        (self.work / "pair.mp2").write_bytes(b"".join(reordered))
        report = frame_sync.check_file(truth(), self.work / "pair.m2v", delay_ms=demux_delay_ms(truth()),
                                       expect=EVERY_EXPECTATION)
        self.assertEqual((report.video.damaged, report.video.inserted, report.video.missing), (1, 0, []))
        self.assertEqual(report.audio.duplicates, [{"source": 30, "times": 2}])
        self.assertEqual(report.audio.out_of_order, [52])
        self.assertTrue(report.decoder_errors)
        # The frame twice puts the audio after it one frame late, and frame 50 two.
        for told in ("audio: 94 frames stray from the offset by more than half a frame, up to +48.0 ms", "data lost",
                     "more than once", "go back", "ffmpeg reports"):
            self.assertTrue(any(told in failure for failure in report.failures), f"{told}: {report.failures}")

    def test_an_inserted_picture_is_told_a_repeat_or_not(self):
        """A P-picture of skipped macroblocks (taken from ffmpeg's encode of a still) at the end of
        a group of pictures repeats the picture before it; an I-picture of that still does not. The
        pictures after either play a frame late in the demux."""
        still = self.work / "still.m2v"
        ffmpeg("-f", "lavfi", "-i", "color=gray:size=720x576:rate=25", "-frames:v", "2", "-c:v", "mpeg2video",
               "-b:v", "4M", "-bf", "0", "-f", "mpeg2video", str(still))
        made = still.read_bytes()
        i_picture, p_picture = (made[p.start:p.end] for p in es_frames.video_pictures(made))
        ps = mpeg_ps.read_program_stream(SOURCE.read_bytes())
        video = ps.elementary_stream(mpeg_ps.VIDEO_STREAM)
        pictures = truth()["video"]["pictures"]
        third_i = [p for p in pictures if p["type"] == "I"][2]
        at = third_i["es"][0]
        # Shown last in its group: temporal_reference one past the group's pictures.
        reference = third_i["index"] - [p for p in pictures if p["type"] == "I"][1]["index"]
        (self.work / "pair.mp2").write_bytes(ps.elementary_stream(mpeg_ps.AUDIO_STREAM))
        for name, picture, repeats in (("skipped P", p_picture, True), ("still I", i_picture, False)):
            with self.subTest(name):
                inserted = bytearray(picture)
                inserted[4], inserted[5] = reference >> 2, (inserted[5] & 0x3F) | (reference & 3) << 6
                (self.work / "pair.m2v").write_bytes(video[:at] + inserted + video[at:])
                report = frame_sync.check_file(truth(), self.work / "pair.m2v", delay_ms=demux_delay_ms(truth()))
                self.assertEqual((report.video.inserted, report.video.damaged), (1, 0))
                self.assertEqual(report.video.inserted_check, {"repeat": 1, "not_repeat": []} if repeats
                                 else {"repeat": 0, "not_repeat": [third_i["index"]]})
                [run] = report.video.breaks
                self.assertEqual((run["source"][0], round(run["deviation_ms"][0])), (third_i["index"], 40))

    def test_an_inserted_audio_frame_is_told_silent_or_not(self):
        """A frame of silence in place of frame 40 is inserted and silent; a frame of other noise is not."""
        audio = self.work / "pair.mp2"
        ffmpeg("-i", str(SOURCE), "-map", "0:a", "-c", "copy", "-f", "mp2", str(audio))
        data, frame = audio.read_bytes(), truth()["audio"]["frames"][40]["es"]
        for sound, silent in (("anullsrc=r=48000:cl=stereo", True), ("anoisesrc=r=48000:seed=99", False)):
            with self.subTest(sound):
                stranger = self.work / "stranger.mp2"
                ffmpeg("-f", "lavfi", "-i", sound, "-c:a", "mp2", "-b:a", "192k", "-ac", "2", "-frames:a", "1",
                       "-f", "mp2", str(stranger))
                pair = self.work / "one.mp2"
                pair.write_bytes(data[:frame[0]] + stranger.read_bytes()[:frame[1] - frame[0]] + data[frame[1]:])
                frames = output_frames.OutputFrames("demux", [], output_frames.demux_audio(pair.read_bytes(), 0.0)[0])
                report = frame_sync.check(truth(), frames, decoded=output_decode.decode([pair]))
                self.assertEqual(report.audio.inserted, 1)
                expected = {"silent": 1, "not_silent": []} if silent else {"silent": 0, "not_silent": [40]}
                self.assertEqual(report.audio.inserted_check, expected)


def delivered_streams(recording: bytes, whole_pes_only: bool = False) -> dict[str, bytes]:
    """The video and audio elementary streams that a reader stepping over damage gets out of a
    recording: time stamps and PES headers taken off. whole_pes_only: audio is taken only as far
    as the latest PES header it got says (PES_packet_length), as a reader does that drops what it
    cannot place."""
    streams = {"video": bytearray(), "audio": bytearray()}
    remaining = 0
    for offset, length in pva.read_resyncing(recording).packets:
        stream_id, flags = recording[offset + 2], recording[offset + 5]
        payload = recording[offset + pva.HEADER_SIZE:offset + pva.HEADER_SIZE + length]
        if stream_id == pva.STREAM_VIDEO:
            streams["video"] += payload[4:] if flags & pva.FLAG_PTS else payload
        elif flags & pva.FLAG_PTS and payload[:3] == b"\x00\x00\x01":
            remaining = 6 + ((payload[4] << 8) | payload[5]) - len(payload)
            streams["audio"] += payload[9 + payload[8]:]
        else:
            streams["audio"] += payload[:max(0, remaining)] if whole_pes_only else payload
            remaining -= len(payload)
    return {name: bytes(data) for name, data in streams.items()}


def found_keys(streams: dict[str, bytes]) -> dict[str, set[str]]:
    return {"video": {p.key for p in es_frames.video_pictures(streams["video"])},
            "audio": {f.key for f in es_frames.audio_frames(streams["audio"]).frames}}


def indices(spans: list[list[int]]) -> set[int]:
    return {i for first, last in spans for i in range(first, last + 1)}


class ResyncingReader(unittest.TestCase):
    """The model of a reader that steps over damage, which the damage records rest on."""

    def test_it_steps_over_what_no_trusted_header_begins(self):
        first, second = pva.packet_bytes(1, 0, 0, bytes(100)), pva.packet_bytes(2, 0, 0, bytes(50))
        # 40 bytes of junk, and in them a header that looks valid but that no other follows.
        fake = b"\x13" * 8 + pva.packet_bytes(1, 9, 0, bytes(16))[:8] + b"\x13" * 24
        oversized = first[:6] + (pva.MAX_PAYLOAD + 1).to_bytes(2, "big") + first[8:]
        for name, data, packets, skipped in (
                ("junk with a header in it", first + fake + second, [(0, 100), (148, 50)], [[108, 40]]),
                ("a payloadLength over 6136", oversized + second, [(108, 50)], [[0, 108]]),
                ("a payload cut by the end", first + second[:30], [(0, 100), (108, 22)], [])):
            with self.subTest(name):
                read = pva.read_resyncing(data)
                self.assertEqual((read.packets, [list(s) for s in read.skipped]), (packets, skipped))


class PlantedDamage(unittest.TestCase):
    """Each row of the damage table, planted into a recording of the source: the record tells
    which source frames a reader stepping over the damage can still find, and the damage is what
    the row says."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.work = Path(cls.folder.name)
        cls.clean = cls.work / "clean.pva"
        write_recording(cls.clean)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def plant(self, kind: str, *options: str) -> tuple[bytes, dict]:
        recording, record = self.work / f"{kind}.pva", self.work / f"{kind}.json"
        write_recording(recording, "--plant", kind, "--plant-record", str(record), *options)
        return recording.read_bytes(), json.loads(record.read_text())

    def test_each_packet_knows_the_source_bytes_it_carries(self):
        """What the records rest on: a packet's payload, from es_skip on, is its span of the
        source's elementary stream; video spans follow each other without a gap."""
        source = mpeg_ps.read_source(SOURCE.read_bytes())
        audio_es = b"".join(p.payload for p in source.audio)
        for skip in ("0", "7"):     # 7: the recording begins inside an audio PES packet
            with self.subTest(skip_packets=skip):
                args = pva_writer.build_parser().parse_args([str(SOURCE), "-", *WRITER_OPTIONS, "--skip-packets", skip])
                packets = pva_writer.carried_packets(source, args)
                for packet in packets:
                    es = source.video_es if packet.stream_id == pva.STREAM_VIDEO else audio_es
                    self.assertEqual(packet.payload[packet.es_skip:], es[packet.span[0]:packet.span[1]])
                video = [p.span for p in packets if p.stream_id == pva.STREAM_VIDEO]
                self.assertEqual([a[1] for a in video[:-1]], [b[0] for b in video[1:]])

    def test_the_record_tells_which_frames_a_resyncing_reader_gets_whole(self):
        """Every frame neither lost nor at risk comes out whole, whether audio is taken as it
        comes or only as far as the PES header it got says; no lost frame comes out whole; and
        frames at risk come out whole where no packet is recorded twice."""
        known = truth()
        for kind in pva_writer.planted_damage.KINDS:
            with self.subTest(kind):
                recording, record = self.plant(kind)
                loose, strict = (found_keys(delivered_streams(recording, whole_pes_only))
                                 for whole_pes_only in (False, True))
                for stream, items in (("video", known["video"]["pictures"]), ("audio", known["audio"]["frames"])):
                    lost, risk = indices(record["lost"][stream]), indices(record["at_risk"][stream])
                    whole = {model: {i for i, item in enumerate(items) if item["key"] in found[stream]}
                             for model, found in (("loose", loose), ("strict", strict))}
                    everything = set(range(len(items)))
                    self.assertEqual(everything - lost - risk - (whole["loose"] & whole["strict"]), set(),
                                     f"{stream} frames missing")
                    self.assertEqual(lost & (whole["loose"] | whole["strict"]), set(),
                                     f"{stream} frames recorded lost are there")
                    if kind != "duplicate-packets":
                        self.assertEqual(risk - whole["loose"], set(), f"{stream} frames at risk are not whole")
                    self.assertAlmostEqual(record["seconds_lost"][stream], len(lost) * (
                        0.04 if stream == "video" else 0.024), delta=1e-6)

    def test_lost_packets_leave_the_counters_jumping_by_as_many(self):
        for kind, streams in (("lose-audio", {"audio"}), ("lose-video", {"video"}), ("lose-both", {"video", "audio"}),
                              ("lose-packets", None)):
            with self.subTest(kind):
                _, record = self.plant(kind)
                missing = {s: sum(jump["missing"] for jump in record["counter_jumps"][s]) for s in ("video", "audio")}
                self.assertEqual(missing, {s: record["packets"][s]["dropped"] for s in missing})
                self.assertEqual({s for s in missing if missing[s]}, streams or {s for s in missing if missing[s]})
                self.assertGreater(sum(missing.values()), 0)

    def test_stretches_lost_take_the_source_time_asked_for(self):
        """And the pictures after a lost stretch are at risk up to the next I-picture, with the
        B-pictures that lead its group."""
        pictures = truth()["video"]["pictures"]
        for kind, seconds in (("lose-audio", 1.0), ("lose-video", 0.5), ("lose-both", 1.0)):
            with self.subTest(kind):
                _, record = self.plant(kind, "--plant-seconds", str(seconds))
                for stream in ("video", "audio"):
                    lost = record["seconds_lost"][stream]
                    if stream in kind or kind == "lose-both":
                        # Cut packets at either end lose the frames they share with the packets kept.
                        self.assertTrue(seconds <= lost <= seconds + 0.2, f"{stream}: {lost} s lost")
                    else:
                        self.assertEqual(lost, 0.0)
                if kind != "lose-audio":
                    after = max(indices(record["lost"]["video"])) + 1
                    i_picture = next(i for i in range(after, len(pictures)) if pictures[i]["type"] == "I")
                    leading = {i for i in range(i_picture + 1, i_picture + 3) if pictures[i]["type"] == "B"}
                    self.assertEqual(indices(record["at_risk"]["video"]), set(range(after, i_picture)) | leading)

    def test_damaged_headers_and_junk_are_where_the_record_says(self):
        clean = pva.read_packets(self.clean.read_bytes())
        recording, record = self.plant("junk", "--plant-bytes", "500")
        [event] = record["events"]
        self.assertEqual(record["reader"]["skipped"], [[event["byte"] - 500, 500]])
        self.assertEqual(recording[event["byte"]:event["byte"] + 2], pva.SYNC)
        self.assertEqual(len(pva.read_resyncing(recording).packets), len(clean))
        for kind, options, declared in (("oversized-length", [], lambda true: 8000),
                                        ("wrong-length", ["--plant-bytes", "300"], lambda true: true + 300),
                                        ("wrong-length", ["--plant-bytes", "-300"], lambda true: true - 300),
                                        ("cut-packet", [], lambda true: true)):
            with self.subTest(kind, options=options):
                recording, record = self.plant(kind, *options)
                [event] = record["events"]
                at = event["byte"]
                length = (recording[at + 6] << 8) | recording[at + 7]
                self.assertEqual(length, declared(event.get("true_length", event.get("declared"))))
                self.assertEqual(record["reader"]["packets_not_whole"][0]["byte"], at)
                self.assertTrue(record["lost"]["video"])

    def test_clock_steps_move_both_streams_alike_from_one_point(self):
        clean = pva.read_packets(self.clean.read_bytes())
        for kind, step, restarts in (("clock-forward", 3600.0, False), ("clock-back", -10.0, False),
                                     ("channel-change", None, True)):
            with self.subTest(kind):
                recording, record = self.plant(kind)
                damaged = pva.read_packets(recording)
                self.assertEqual(len(damaged), len(clean))
                step = record["clock"]["step_seconds"] if step is None else step
                self.assertEqual(record["clock"]["step_seconds"], step)
                moved_from = min(m["byte"] for m in record["clock"]["first_moved"].values())
                for before, after in zip(clean, damaged):
                    shift = round(step * 90000) if after.offset >= moved_from else 0
                    if before.stream_id == pva.STREAM_VIDEO and before.has_pts:
                        self.assertEqual(after.stamp, (before.stamp + shift) % (1 << 32))
                    elif before.stream_id == pva.STREAM_AUDIO and before.has_pts and before.payload[7] & 0x80:
                        self.assertEqual(mpeg_ps.read_timestamp(after.payload[9:14]),
                                         (mpeg_ps.read_timestamp(before.payload[9:14]) + shift) % (1 << 33))
                jumps = record["counter_jumps"]
                self.assertEqual([j["to"] for s in ("video", "audio") for j in jumps[s]], [0, 0] if restarts else [])

    def test_duplicates_and_a_broken_audio_header(self):
        recording, record = self.plant("duplicate-packets", "--plant-count", "3")
        packets = pva.read_packets(recording)
        copies = [b for a, b in zip(packets, packets[1:]) if recording[a.offset:b.offset] ==
                  recording[b.offset:b.offset + (b.offset - a.offset)]]
        self.assertEqual([c.offset for c in copies], [e["byte"] for e in record["events"]])
        self.assertEqual(sorted(record["packets"][s]["duplicated"] for s in ("video", "audio")), [1, 2])
        jumps = sorted(j["byte"] for s in ("video", "audio") for j in record["counter_jumps"][s] if j["missing"] == 0)
        self.assertEqual(jumps, [c.offset for c in copies])
        recording, record = self.plant("broken-audio-header")
        [event] = record["events"]
        frames = es_frames.audio_frames(delivered_streams(recording)["audio"])
        self.assertEqual(record["lost"], {"video": [], "audio": [[event["frame"], event["frame"]]]})
        self.assertEqual(len(frames.skipped), 1)


class KorvaneOutputs(unittest.TestCase):
    """korvane-cli's outputs of the clean recording, checked frame by frame."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.work = Path(cls.folder.name)
        cls.recording = cls.work / "rec.pva"
        write_recording(cls.recording)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def convert(self, *options: str) -> str:
        done = subprocess.run([CLI, *options, str(self.recording)], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout + done.stderr

    def test_every_output_keeps_each_frame_at_one_offset(self):
        for output in ("mkv", "mp4", "ts", "demux", "mpg"):
            with self.subTest(output):
                path, delay, expect = self.work / f"out.{output}", 0.0, EVERY_EXPECTATION
                if output == "demux":
                    line = self.convert("--demux", "-o", str(self.work / "out"))
                    delay = float(re.search(r"audio delay (-?\d+) ms", line).group(1))
                    path = self.work / "out.m2v"
                else:
                    self.convert("-q", "-o", str(path))
                if output == "mpg":
                    # The program stream keeps the pictures before the first sequence header too.
                    expect = [e for e in EVERY_EXPECTATION if e != "decodes-clean"]
                report = frame_sync.check_file(truth(), path, delay_ms=delay, expect=expect)
                self.assertTrue(report.ok, frame_sync.describe(report))

    def test_the_demux_line_tells_the_audio_delay_of_the_source(self):
        """The delay authoring tools take: the .mp2's first audio frame against the .m2v's first
        picture shown, both at their source times. With its sign turned round they would put the
        audio twice the delay off."""
        known = truth()
        picture_times = {p["key"]: p["time"] for p in known["video"]["pictures"]}
        frame_times = {f["key"]: f["time"] for f in known["audio"]["frames"]}
        pair = self.work / "delay"
        printed = int(re.search(r"audio delay (-?\d+) ms", self.convert("--demux", "-o", str(pair))).group(1))
        pictures = es_frames.video_pictures(Path(f"{pair}.m2v").read_bytes())
        frames = es_frames.audio_frames(Path(f"{pair}.mp2").read_bytes()).frames
        expected = (frame_times[frames[0].key] - min(picture_times[p.key] for p in pictures)) * 1000
        self.assertGreaterEqual(abs(expected), 5, "a delay whose sign matters")
        self.assertLessEqual(abs(printed - expected), 1, f"printed {printed} ms, the source {expected:.3f} ms")

class KorvaneNtscStart(unittest.TestCase):
    """An NTSC recording whose first group to show has an I-picture without a time stamp, after a
    group seen only from its last pictures on: the I-picture is placed from the picture after it,
    not from where the group before seemed to end (one frame early)."""

    def test_the_first_i_picture_without_a_time_stamp_is_at_its_time(self):
        with tempfile.TemporaryDirectory() as folder:
            work = Path(folder)
            source, known = work / "ntsc.mpg", work / "ntsc.truth.json"
            subprocess.run([sys.executable, str(TOOLS / "encode_source.py"), "ntsc", SECONDS, str(source), "--unique",
                            "--truth", str(known)], check=True)
            recording, output = work / "ntsc.pva", work / "ntsc.mkv"
            subprocess.run([sys.executable, str(TOOLS / "pva_writer.py"), str(source), str(recording), "--seed", "2"],
                           check=True)
            done = subprocess.run([CLI, "-q", "-o", str(output), str(recording)], capture_output=True, text=True,
                                  stdin=subprocess.DEVNULL)
            self.assertEqual(done.returncode, 0, done.stderr)
            report = frame_sync.check_file(json.loads(known.read_text()), output, expect=EVERY_EXPECTATION)
            self.assertTrue(report.ok, frame_sync.describe(report))


if __name__ == "__main__":
    if sys.argv[1:] == ["--make-source"]:
        make_source()
    else:
        unittest.main()
