"""An output decoded by ffmpeg, the independent player: the decoder's error lines, a hash of
every decoded picture in display order, and the decoded audio as 16-bit samples.

decode(paths) -> Decoded takes one file, or the two of a demux pair (video, audio), and runs
ffmpeg once per file with -v error. Library only; frame_sync.py uses it.
"""

from __future__ import annotations

import subprocess
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

SAMPLE_BYTES = 2    # s16le


@dataclass
class Decoded:
    errors: list[str] = field(default_factory=list)     # ffmpeg's lines, each with the file it came from
    pictures: list[str] = field(default_factory=list)   # MD5 of each decoded picture, in display order
    samples: bytes = b""                                 # the audio as interleaved 16-bit samples
    channels: int = 0


def _streams(path: Path) -> dict[str, int]:
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type,channels", "-of",
                            "csv=p=0", str(path)], capture_output=True, text=True, stdin=subprocess.DEVNULL)
    found: dict[str, int] = {}
    for line in probe.stdout.split():
        kind, *rest = line.split(",")
        found.setdefault(kind, int(rest[0]) if rest and rest[0].isdigit() else 0)
    return found


def _decode_one(path: Path, work: Path, result: Decoded) -> None:
    streams = _streams(path)
    command = ["ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-i", str(path)]
    md5s, pcm = work / f"{path.name}.framemd5", work / f"{path.name}.pcm"
    if "video" in streams:
        command += ["-map", "0:v:0", "-fps_mode", "passthrough", "-f", "framemd5", str(md5s)]
    if "audio" in streams:
        command += ["-map", "0:a:0", "-f", "s16le", "-acodec", "pcm_s16le", str(pcm)]
        result.channels = streams["audio"]
    if "video" not in streams and "audio" not in streams:
        result.errors.append(f"{path.name}: ffprobe finds no video and no audio stream")
        return
    done = subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    result.errors += [f"{path.name}: {line}" for line in done.stderr.splitlines() if line.strip()]
    if done.returncode != 0:
        result.errors.append(f"{path.name}: ffmpeg exits with {done.returncode}")
    if md5s.exists():
        rows = [line.split(",") for line in md5s.read_text().splitlines() if line and not line.startswith("#")]
        result.pictures = [row[-1].strip() for row in sorted(rows, key=lambda row: int(row[2]))]
    if pcm.exists():
        result.samples = pcm.read_bytes()


def decode(paths: list[Path]) -> Decoded:
    result = Decoded()
    with tempfile.TemporaryDirectory() as folder:
        for path in paths:
            _decode_one(path, Path(folder), result)
    return result


def peak(samples: bytes) -> int:
    """The largest magnitude among 16-bit little-endian samples."""
    values = memoryview(samples).cast("h") if len(samples) % SAMPLE_BYTES == 0 else memoryview(b"").cast("h")
    return max((abs(v) for v in values), default=0)
