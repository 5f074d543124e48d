"""Reception damage planted into a PVA recording on purpose, one kind per row of KINDS, and the
record of what was planted: what a repair must find, and which source frames it cannot keep.

Used through pva_writer.py, which knows the source of every byte it writes:

  pva_writer.py pal.mpg rec.pva --split-audio --plant lose-audio --plant-at 0.4 --plant-seconds 1 \\
                --plant-record rec.damage.json

Library: plant(packets, plan, truth) -> (recording bytes, record dict), packets as the writer made
them (pva_damage.Carried, with the stretch of the source's elementary stream each carries), plan a
Plan, truth ground_truth.build()'s. Packets lost leave the per-stream counters (header byte 3)
jumping, as a receiver that missed them records them.

The record (JSON):
  kind, what, plan           the row and its parameters
  recording_bytes            the damaged recording's size
  events                     each thing planted: what, stream, packets, bytes, counters, "byte" (where in
                             the damaged recording), source_start/source_end (source seconds)
  packets                    per stream: in the recording, dropped, duplicated
  counter_jumps              per stream, each place the counter does not go on by one: byte, from, to,
                             missing (0 for a packet recorded twice)
  clock                      for clock jumps and channel changes: per stream the first moved time stamp
                             (byte, source time) and the step in seconds
  reader                     what a reader that steps over damage makes of it (pva_format.read_resyncing):
                             bytes stepped over ([byte, length] each) and packets it does not deliver whole
  lost                       per stream, runs [first, last] of source frame indices whose bytes are gone:
                             left out, cut away, stepped over, changed or run into by other bytes
  at_risk                    per stream, runs of source frames whose bytes are all there but that a reader
                             may still not keep: those touching a damaged or duplicated packet, pictures
                             that refer to a lost one (to the next I-picture and the B-pictures that lead
                             its group), audio frames whose PES header was lost; where a stream starts
                             again (a channel change: new counters) the frames of its first packet and the
                             pictures after it up to the next group
  lost_time                  per stream, the lost runs with their source times: first, last, start, end
  seconds_lost               per stream, the duration of the frames lost
"""

from __future__ import annotations

import argparse
import bisect
import random
from dataclasses import asdict, dataclass, replace
from typing import Callable, NamedTuple

import pva_damage
import pva_format as pva

STREAM_NAMES = {pva.STREAM_VIDEO: "video", pva.STREAM_AUDIO: "audio"}
CLOCK = 90000
OVERSIZED_LENGTH = 8000     # more than a packet may hold (6136)
BAD_BIT_RATE = 0xF0         # bitrate_index 1111: "bad" in every layer
MARGIN = 0.05               # scattered damage keeps off the first and last twentieth of the recording


@dataclass
class Plan:
    kind: str
    at: float = 0.4             # where: a fraction of the recording's packets
    seconds: float = 1.0        # how much source time a stretch takes; how far the clock steps
    byte_count: int = 500       # junk bytes; how far a wrong payloadLength is off
    rate: float = 0.01          # share of packets lost here and there
    count: int = 3              # packets recorded twice
    stream: str = "video"       # which stream a damaged header or cut packet is of
    seed: int = 1


class Planting:
    """The packets being damaged, what was done to them, and the source they carry."""

    def __init__(self, packets: list[pva_damage.Carried], plan: Plan, truth: dict):
        self.packets = packets
        self.plan = plan
        self.rng = random.Random(plan.seed)
        self.events: list[dict] = []
        self.junk: dict[int, bytes] = {}            # id(packet) -> bytes in front of it
        self.touched: set[int] = set()              # id() of packets damaged in place or recorded twice
        self.breaks: set[int] = set()               # id() of packets where a stream starts again (new counters)
        self.changed: list[tuple[str, int, int]] = []   # (stream, from, to) of source bytes changed
        self.clock: dict = {}
        self.frames = {"video": truth["video"]["pictures"], "audio": truth["audio"]["frames"]}
        self.starts = {s: [f["es"][0] for f in self.frames[s]] for s in self.frames}

    def first_at(self, fraction: float, stream: str | None = None) -> int:
        """The first packet at or after the fraction of the packets, of the stream if given."""
        begin = int(fraction * len(self.packets))
        for i in range(begin, len(self.packets)):
            if stream is None or STREAM_NAMES.get(self.packets[i].stream_id) == stream:
                return i
        raise SystemExit(f"no {stream or ''} packet after {fraction} of the recording")

    def frame_at(self, stream: str, es_offset: int) -> int:
        return max(0, bisect.bisect_right(self.starts[stream], es_offset) - 1)

    def time_at(self, packet: pva_damage.Carried) -> float:
        stream = STREAM_NAMES[packet.stream_id]
        return self.frames[stream][self.frame_at(stream, packet.span[0])]["time"]

    def event(self, what: str, packets: list[pva_damage.Carried], **more) -> dict:
        entry = {"what": what, "packets": len(packets), "bytes": sum(len(p.bytes()) for p in packets)}
        if packets:
            streams = sorted({STREAM_NAMES.get(p.stream_id, "other") for p in packets})
            entry["stream"] = streams[0] if len(streams) == 1 else "both"
            entry["counters"] = [p.header[3] for p in (packets[0], packets[-1])]
            entry["source_start"] = min(self.time_at(p) for p in packets)
            entry["source_end"] = max(self.time_at(p) for p in packets)
            entry["_first"] = packets[0]
        entry.update(more)
        self.events.append(entry)
        return entry


# The rows: each plants one kind of damage into the packets.

def lose_stretch(job: Planting, streams: tuple[str, ...]) -> None:
    """Every packet of the streams from a point on, until plan.seconds of source time have gone
    by (for both streams: of the video's time)."""
    lead = "video" if "video" in streams else streams[0]
    first = job.first_at(job.plan.at, lead)
    until = job.time_at(job.packets[first]) + job.plan.seconds
    lost = []
    for packet in job.packets[first:]:
        stream = STREAM_NAMES.get(packet.stream_id)
        if stream not in streams:
            continue
        if stream == lead and job.time_at(packet) >= until:
            break
        packet.dropped = True
        lost.append(packet)
    job.event("packets lost", lost)


def lose_scattered(job: Planting) -> None:
    """Single packets of either stream, each lost with the chance plan.rate."""
    begin, end = int(MARGIN * len(job.packets)), int((1 - MARGIN) * len(job.packets))
    chosen = [i for i in range(begin, end) if job.rng.random() < job.plan.rate] or [(begin + end) // 2]
    for i in chosen:
        job.packets[i].dropped = True
        job.event("packet lost", [job.packets[i]])


def put_junk(job: Planting) -> None:
    """plan.byte_count bytes of junk in front of a packet; no 'A' among them, so that no header
    hides in the junk."""
    packet = job.packets[job.first_at(job.plan.at)]
    junk = bytes(b if b != pva.SYNC[0] else b ^ 1 for b in job.rng.randbytes(job.plan.byte_count))
    job.junk[id(packet)] = junk
    job.event("junk in front of a packet", [], junk_bytes=len(junk), _first=packet,
              source_start=job.time_at(packet), stream=STREAM_NAMES[packet.stream_id])


def _big_packet(job: Planting, fits: Callable[[pva_damage.Carried], bool] = lambda p: True) -> pva_damage.Carried:
    """A packet of the plan's stream at or after its point, with enough payload to damage."""
    first = job.first_at(job.plan.at, job.plan.stream)
    for packet in job.packets[first:]:
        if STREAM_NAMES.get(packet.stream_id) == job.plan.stream and len(packet.payload) >= 64 and fits(packet):
            return packet
    raise SystemExit(f"no {job.plan.stream} packet to damage after {job.plan.at} of the recording")


def oversized_length(job: Planting) -> None:
    packet = _big_packet(job)
    packet.declared_length = OVERSIZED_LENGTH
    job.touched.add(id(packet))
    job.event("payloadLength over 6136", [packet], declared=OVERSIZED_LENGTH, true_length=len(packet.payload))


def wrong_length(job: Planting) -> None:
    """A payloadLength off by plan.byte_count (longer when positive) that a packet could have."""
    shift = job.plan.byte_count
    packet = _big_packet(job, lambda p: 0 < len(p.payload) + shift <= pva.MAX_PAYLOAD)
    packet.declared_length = len(packet.payload) + shift
    job.touched.add(id(packet))
    job.event("wrong payloadLength", [packet], declared=packet.declared_length, true_length=len(packet.payload))


def cut_packet(job: Planting) -> None:
    """A packet whose header tells its whole length while only its first half follows."""
    packet = _big_packet(job)
    whole = len(packet.payload)
    packet.declared_length = whole
    packet.payload = packet.payload[:whole // 2]
    job.touched.add(id(packet))
    job.event("packet cut short", [packet], declared=whole, bytes_left=whole // 2)


def clock_jump(job: Planting, forward: bool) -> None:
    """Both streams' time stamps moved alike from a point on; counters go on."""
    seconds = abs(job.plan.seconds) * (1 if forward else -1)
    _move_clock(job, job.first_at(job.plan.at), round(seconds * CLOCK), "clock jump")


def channel_change(job: Planting) -> None:
    """A new clock from a point on: both counters start again at 0, time stamps from a new origin."""
    first = job.first_at(job.plan.at, "video")
    origin = job.rng.randrange(1 << 32)
    stamp = next(int.from_bytes(p.payload[:4], "big") for p in job.packets[first:]
                 if p.stream_id == pva.STREAM_VIDEO and p.has_pts)
    counters = {pva.STREAM_VIDEO: 0, pva.STREAM_AUDIO: 0}
    for packet in job.packets[first:]:
        if packet.stream_id in counters:
            if counters[packet.stream_id] == 0:
                job.breaks.add(id(packet))
            packet.header = packet.header[:3] + bytes([counters[packet.stream_id] & 0xFF]) + packet.header[4:]
            counters[packet.stream_id] += 1
    _move_clock(job, first, origin - stamp, "channel change")


def _move_clock(job: Planting, first: int, ticks: int, what: str) -> None:
    moved = pva_damage.move_time_stamps(job.packets, first, ticks)
    first_moved = {STREAM_NAMES[job.packets[i].stream_id]: i for i in moved}
    job.clock = {"step_seconds": ticks / CLOCK, "first_moved": first_moved}
    job.event(what, [], step_seconds=ticks / CLOCK, _first=job.packets[first],
              source_start=job.time_at(job.packets[first]))


def duplicate_packets(job: Planting) -> None:
    """plan.count packets, spread from the point on and taken from the two streams in turn,
    each recorded twice in a row."""
    first, last = job.first_at(job.plan.at), int((1 - MARGIN) * len(job.packets))
    step = max(1, (last - first) // job.plan.count)
    originals = []
    for turn, begin in enumerate(range(first, last, step)):
        wanted = (pva.STREAM_VIDEO, pva.STREAM_AUDIO)[turn % 2]
        found = next((p for p in job.packets[begin:last] if p.stream_id == wanted), None)
        originals += [found] if found is not None and all(found is not o for o in originals) else []
    originals = originals[:job.plan.count]
    for original in originals:
        copy = replace(original)
        job.packets.insert(next(i for i, p in enumerate(job.packets) if p is original) + 1, copy)
        job.touched.update((id(original), id(copy)))
        job.event("packet recorded twice", [copy])


def break_audio_header(job: Planting) -> None:
    """The header of an audio frame inside a PES payload gets bitrate_index 1111 ("bad")."""
    start = job.first_at(job.plan.at, "audio")
    for packet in job.packets[start:]:
        if packet.stream_id != pva.STREAM_AUDIO:
            continue
        for frame in job.frames["audio"]:
            at = frame["es"][0]
            if packet.span[0] <= at and at + 4 <= packet.span[1]:
                payload = bytearray(packet.payload)
                payload[packet.es_skip + at - packet.span[0] + 2] |= BAD_BIT_RATE
                packet.payload = bytes(payload)
                job.changed.append(("audio", at, at + 4))
                job.event("audio frame header broken", [packet], frame=frame["index"], frame_time=frame["time"])
                return
    raise SystemExit("no audio frame header lies whole in one audio packet")


class Row(NamedTuple):
    what: str
    plant: Callable[[Planting], None]


KINDS: dict[str, Row] = {
    "lose-audio": Row("a stretch of audio packets lost (--plant-seconds of audio)",
                      lambda job: lose_stretch(job, ("audio",))),
    "lose-video": Row("a stretch of video packets lost (--plant-seconds of video)",
                      lambda job: lose_stretch(job, ("video",))),
    "lose-both": Row("every packet of both streams lost for --plant-seconds",
                     lambda job: lose_stretch(job, ("video", "audio"))),
    "lose-packets": Row("single packets lost here and there (--plant-rate of them)", lose_scattered),
    "junk": Row("--plant-bytes of junk between two packets", put_junk),
    "oversized-length": Row("a packet header with a payloadLength over 6136 (--plant-stream)", oversized_length),
    "wrong-length": Row("a packet header whose payloadLength is off by --plant-bytes but possible", wrong_length),
    "cut-packet": Row("a packet cut short mid-stream: half its payload, its header unchanged", cut_packet),
    "clock-forward": Row("the clock jumps forward by --plant-seconds, counters continuous",
                         lambda job: clock_jump(job, True)),
    "clock-back": Row("the clock jumps back by --plant-seconds, counters continuous",
                      lambda job: clock_jump(job, False)),
    "channel-change": Row("a new clock: counters and time stamps start again", channel_change),
    "duplicate-packets": Row("--plant-count packets recorded twice", duplicate_packets),
    "broken-audio-header": Row("an audio frame header inside an audio PES payload broken", break_audio_header),
}
DEFAULT_SECONDS = {"clock-forward": 3600.0, "clock-back": 10.0}


# What the damage takes away.

def _serialize(job: Planting) -> tuple[bytes, dict[int, int]]:
    """The recording, and where each packet in it begins (by id())."""
    out, offsets = bytearray(), {}
    for packet in job.packets:
        if packet.dropped:
            continue
        out += job.junk.get(id(packet), b"")
        offsets[id(packet)] = len(out)
        out += packet.bytes()
    return bytes(out), offsets


def _es_lost(job: Planting, offsets: dict[int, int], read: pva.ResyncedRead) -> tuple[list, list]:
    """(stream, from, to) of source bytes gone, and the packets the reader does not deliver whole."""
    delivered = dict(read.packets)
    gone = list(job.changed)
    hurt = []
    for packet in job.packets:
        stream = STREAM_NAMES.get(packet.stream_id)
        if stream is None or packet.span[0] == packet.span[1]:
            continue
        length = None if packet.dropped else delivered.get(offsets[id(packet)])
        usable = 0 if length is None else min(length, len(packet.payload))
        kept_end = packet.span[0] + max(0, usable - packet.es_skip)
        if kept_end < packet.span[1]:
            gone.append((stream, kept_end, packet.span[1]))
        if length is not None and length > len(packet.payload):
            gone.append((stream, max(packet.span[0], kept_end - 1), kept_end))     # bytes of others run into it
        if not packet.dropped and (length is None or length != len(packet.payload)):
            hurt.append(packet)
    return gone, hurt


def _frames_in(job: Planting, stream: str, begin: int, end: int) -> range:
    """The source frames with a byte in [begin, end)."""
    if begin >= end:
        return range(0)
    return range(job.frame_at(stream, begin), job.frame_at(stream, end - 1) + 1)


def _to_next_group(pictures: list[dict], index: int) -> set[int]:
    """The pictures after picture index in coded order up to the next I-picture, and the
    B-pictures that lead that I-picture's group (shown before it)."""
    result: set[int] = set()
    following = index + 1
    while following < len(pictures) and pictures[following]["type"] != "I":
        result.add(following)
        following += 1
    if following < len(pictures):
        i_time = pictures[following]["time"]
        leading = following + 1
        while leading < len(pictures) and pictures[leading]["type"] == "B" and pictures[leading]["time"] < i_time:
            result.add(leading)
            leading += 1
    return result


def _dependents(pictures: list[dict], lost: set[int]) -> set[int]:
    """Pictures that refer, directly or through others, to a lost anchor picture: those after
    it in coded order up to the next I-picture, and the B-pictures that lead that I-picture's
    group."""
    result: set[int] = set()
    for index in sorted(lost):
        if pictures[index]["type"] != "B":
            result |= _to_next_group(pictures, index)
    return result - lost


def _runs(indices: set[int]) -> list[list[int]]:
    found: list[list[int]] = []
    for i in sorted(indices):
        if found and i == found[-1][1] + 1:
            found[-1][1] = i
        else:
            found.append([i, i])
    return found


def _counter_jumps(job: Planting, offsets: dict[int, int]) -> dict[str, list[dict]]:
    jumps: dict[str, list[dict]] = {"video": [], "audio": []}
    previous: dict[str, int] = {}
    for packet in job.packets:
        stream = STREAM_NAMES.get(packet.stream_id)
        if packet.dropped or stream is None:
            continue
        counter = packet.header[3]
        if stream in previous and counter != (previous[stream] + 1) & 0xFF:
            missing = 0 if counter == previous[stream] else (counter - previous[stream] - 1) & 0xFF
            jumps[stream].append({"byte": offsets[id(packet)], "from": previous[stream], "to": counter,
                                  "missing": missing})
        previous[stream] = counter
    return jumps


def _placed_events(job: Planting, offsets: dict[int, int]) -> list[dict]:
    """Each event with the byte of the damaged recording where it sits: its first packet's, or
    for packets left out, the next packet's that is in the recording."""
    placed = []
    for entry in job.events:
        first = entry.pop("_first", None)
        if first is not None:
            index = next(i for i, p in enumerate(job.packets) if p is first)
            there = next((p for p in job.packets[index:] if not p.dropped), None)
            entry["byte"] = offsets[id(there)] if there is not None else sum(len(p.bytes()) for p in job.packets
                                                                            if not p.dropped)
        placed.append(entry)
    return placed


def _record(job: Planting, recording: bytes, offsets: dict[int, int]) -> dict:
    read = pva.read_resyncing(recording)
    gone, hurt = _es_lost(job, offsets, read)
    lost = {s: set() for s in job.frames}
    for stream, begin, end in gone:
        lost[stream].update(_frames_in(job, stream, begin, end))
    risk = {s: set() for s in job.frames}
    hurt_ids = {id(p) for p in hurt}
    for packet in hurt + [p for p in job.packets if id(p) in job.touched]:
        risk[STREAM_NAMES[packet.stream_id]].update(_frames_in(job, STREAM_NAMES[packet.stream_id], *packet.span))
    risk["video"] |= _dependents(job.frames["video"], lost["video"])
    for packet in job.packets:
        if id(packet) in job.breaks:
            stream = STREAM_NAMES[packet.stream_id]
            frames = _frames_in(job, stream, *packet.span)
            risk[stream].update(frames)
            if stream == "video" and frames:
                # A reader cannot tell a new stream from lost packets: it starts again at the
                # next I-picture, as after a loss.
                risk["video"] |= _to_next_group(job.frames["video"], frames[-1])
    headless = {p.pes for p in job.packets if p.pes is not None and p.piece == 0 and (p.dropped or id(p) in hurt_ids)}
    for packet in job.packets:
        if packet.pes in headless:
            risk["audio"].update(_frames_in(job, "audio", *packet.span))
    counts = {s: {"in_recording": 0, "dropped": 0, "duplicated": 0} for s in job.frames}
    for packet in job.packets:
        stream = STREAM_NAMES.get(packet.stream_id)
        if stream:
            counts[stream]["dropped" if packet.dropped else "in_recording"] += 1
    for entry in job.events:
        if entry["what"] == "packet recorded twice":
            counts[entry["stream"]]["duplicated"] += 1
    return {
        "kind": job.plan.kind, "what": KINDS[job.plan.kind].what, "plan": asdict(job.plan),
        "recording_bytes": len(recording), "events": _placed_events(job, offsets), "packets": counts,
        "counter_jumps": _counter_jumps(job, offsets), "clock": _clock(job, offsets),
        "reader": {"skipped": [list(s) for s in read.skipped],
                   "packets_not_whole": [{"stream": STREAM_NAMES[p.stream_id], "counter": p.header[3],
                                          "byte": offsets[id(p)]} for p in hurt]},
        "lost": {s: _runs(lost[s]) for s in lost},
        "at_risk": {s: _runs(risk[s] - lost[s]) for s in risk},
        "lost_time": {s: [{"first": a, "last": b, "start": job.frames[s][a]["time"],
                           "end": max(job.frames[s][i]["time"] for i in range(a, b + 1)) + _duration(job, s)}
                          for a, b in _runs(lost[s])] for s in lost},
        "seconds_lost": {s: len(lost[s]) * _duration(job, s) for s in lost},
    }


def _duration(job: Planting, stream: str) -> float:
    frames = job.frames[stream]
    if stream == "audio":
        return frames[0]["duration"] if frames else 0.0
    times = sorted(f["time"] for f in frames)
    return times[1] - times[0] if len(times) > 1 else 0.0


def _clock(job: Planting, offsets: dict[int, int]) -> dict:
    if not job.clock:
        return {}
    moved = {stream: {"byte": offsets[id(job.packets[i])], "source_time": job.time_at(job.packets[i])}
             for stream, i in job.clock["first_moved"].items()}
    return {"step_seconds": job.clock["step_seconds"], "first_moved": moved}


def plant(packets: list[pva_damage.Carried], plan: Plan, truth: dict) -> tuple[bytes, dict]:
    """The damaged recording and the record of what was planted."""
    if plan.kind not in KINDS:
        raise ValueError(f"no such damage: {plan.kind}")
    job = Planting(packets, plan, truth)
    KINDS[plan.kind].plant(job)
    recording, offsets = _serialize(job)
    return recording, _record(job, recording, offsets)


def add_arguments(parser: argparse.ArgumentParser) -> None:
    rows = "; ".join(f"{name}: {row.what}" for name, row in KINDS.items())
    parser.add_argument("--plant", choices=sorted(KINDS), metavar="KIND", help=f"plant one kind of damage: {rows}")
    parser.add_argument("--plant-at", type=float, default=Plan.at, help="where, as a fraction of the packets")
    parser.add_argument("--plant-seconds", type=float, help="source seconds of a lost stretch, or of a clock jump "
                                                            "(defaults: 1; clock-forward 3600, clock-back 10)")
    parser.add_argument("--plant-bytes", type=int, default=Plan.byte_count,
                        help="junk bytes, or how far a wrong payloadLength is off (negative: shorter)")
    parser.add_argument("--plant-rate", type=float, default=Plan.rate, help="share of packets lost here and there")
    parser.add_argument("--plant-count", type=int, default=Plan.count, help="packets recorded twice")
    parser.add_argument("--plant-stream", choices=["video", "audio"], default=Plan.stream,
                        help="the stream of the damaged header or cut packet")
    parser.add_argument("--plant-record", help="write the record of what was planted here (JSON)")


def plan_from(args: argparse.Namespace) -> Plan:
    seconds = args.plant_seconds if args.plant_seconds is not None else DEFAULT_SECONDS.get(args.plant, Plan.seconds)
    return Plan(args.plant, args.plant_at, seconds, args.plant_bytes, args.plant_rate, args.plant_count,
                args.plant_stream, args.seed)
