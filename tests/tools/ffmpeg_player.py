"""ffprobe and ffmpeg as the independent player of the end-to-end checks: what streams they
find, what the decoders complain about, and the audio frames their parser cuts."""

import json
import re
import subprocess
from pathlib import Path

import mpeg_ps

LEADING_PICTURE_ERROR = "Invalid frame dimensions 0x0."
LEADING_AUDIO_ERROR = "Header missing"
AUDIO_ERROR_ECHO = "Error while decoding stream"
DECODER_MESSAGE = re.compile(r"^\[((\w+) @ 0x[0-9a-f]+)\] (.*)$")
DECODERS = ("mpeg1video", "mpeg2video", "mp2")
TRUNCATED_READ = re.compile(r"^overread \d+$")


def run(command: list[str]) -> subprocess.CompletedProcess:
    return subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL)


def streams(path: Path) -> list[str]:
    """'codec_type codec_name' of every stream ffprobe finds, sorted."""
    probe = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name,codec_type", "-of", "json", str(path)])
    found = json.loads(probe.stdout or "{}").get("streams", [])
    return sorted(f"{s.get('codec_type')} {s.get('codec_name')}" for s in found)


def starts_with_audio_frame(audio_es: bytes) -> bool:
    return len(audio_es) >= 2 and audio_es[0] == 0xFF and audio_es[1] & 0xE0 == 0xE0


def decode_faults(path: Path, video_es: bytes, audio_es: bytes | None, truncated: bool) -> list[str]:
    """Decodes the file; answers ffmpeg's messages that point to a fault.

    A recording may begin inside a GOP and inside an audio frame: each decoder then complains
    once for each picture before the first sequence header, and once for the audio fragment in
    front of the first frame. A recording cut short ends in a damaged picture and audio frame,
    which its decoders may complain about. Anything else, or a failed run, is a fault."""
    header = mpeg_ps.first_sequence_header(video_es)
    allowance = {LEADING_PICTURE_ERROR: sum(1 for _, code in mpeg_ps.start_codes(video_es[:header])
                                             if code == mpeg_ps.PICTURE_START)}
    if audio_es is not None and not starts_with_audio_frame(audio_es):
        allowance[LEADING_AUDIO_ERROR] = 1
        allowance[AUDIO_ERROR_ECHO] = 1
    decode = run(["ffmpeg", "-nostdin", "-hide_banner", "-threads", "1", "-loglevel", "repeat+error",
                  "-i", str(path), "-f", "null", "-"])
    faults = [] if decode.returncode == 0 else [f"ffmpeg exits with {decode.returncode}"]
    seen: dict[tuple[str, str], int] = {}
    for line in filter(str.strip, decode.stderr.splitlines()):
        match = DECODER_MESSAGE.match(line)
        instance, decoder, message = match.groups() if match else ("", "", line)
        message = AUDIO_ERROR_ECHO if message.startswith(AUDIO_ERROR_ECHO) else message
        seen[instance, message] = seen.get((instance, message), 0) + 1
        tail_damage = truncated and (decoder in DECODERS or message == AUDIO_ERROR_ECHO
                                     or TRUNCATED_READ.match(message) is not None)
        if seen[instance, message] > allowance.get(message, 0) and not tail_damage:
            faults.append(line)
    return faults


def audio_frames(path: Path) -> list[tuple[int | None, str]]:
    """The audio frames as ffprobe's parser cuts them: their PTS and a hash of their bytes."""
    probe = run(["ffprobe", "-v", "error", "-select_streams", "a", "-show_packets", "-show_data_hash", "MD5",
                 "-show_entries", "packet=pts,data_hash", "-of", "csv=p=0", str(path)])
    frames = []
    for line in probe.stdout.split():
        pts, digest = line.split(",")
        frames.append((int(pts) % mpeg_ps.PTS_MODULUS if pts.isdigit() else None, digest))
    return frames
