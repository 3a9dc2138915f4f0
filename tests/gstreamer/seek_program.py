"""A GStreamer program as a user writes one, through GObject introspection:
two clips joined by erasefx (or their sound by erasefxaudio) in sequence
mode, played straight through and then from each of a list of positions
after a flushing, accurate seek. It prints one JSON line: the straight
play's frame times, and for each seek the times of the frames it gave and
those that differ from straight play.

    python3 seek_program.py A B START DURATION FRAMES SEEK...
    python3 seek_program.py --sound A B START DURATION SAMPLES SEEK...

With --sound it prints, for each seek, the samples it gave (S16LE at the
clips' rate) and how many differ from straight play's at the same place.

START and DURATION are in ns, SEEK positions too; FRAMES frames are taken
after each seek. It also plays each clip alone through the same branch and
prints the times of the straight play's frames that are neither the first
clip's own frame of that time (before START) nor the second clip's frame
of that time less START (after the transition)."""

import hashlib
import json
import sys

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402

CAPS = "video/x-raw,format=I420,width=320,height=180,framerate=25/1"


def pipeline(first, second, start, duration):
    branch = f"decodebin ! videoconvert ! videoscale ! videorate ! {CAPS}"
    return Gst.parse_launch(
        f"erasefx name=mix transition=doorway sequence=true start={start} duration={duration} "
        f"! appsink name=out sync=false "
        f"filesrc location={first} ! {branch} ! mix.sink_0 "
        f"filesrc location={second} ! {branch} ! mix.sink_1")


def alone(clip):
    branch = f"decodebin ! videoconvert ! videoscale ! videorate ! {CAPS}"
    return Gst.parse_launch(f"filesrc location={clip} ! {branch} ! appsink name=out sync=false")


def frames(play, count=None):
    """(stream time, digest) of each frame the appsink gets, up to `count`."""
    sink = play.get_by_name("out")
    taken = []
    while count is None or len(taken) < count:
        sample = sink.emit("try-pull-sample", 20 * Gst.SECOND)
        if sample is None:
            break
        buffer = sample.get_buffer()
        time = sample.get_segment().to_stream_time(Gst.Format.TIME, buffer.pts)
        taken.append((time, hashlib.sha256(buffer.extract_dup(0, buffer.get_size())).hexdigest()))
    return taken


def fail_on_error(play):
    message = play.get_bus().pop_filtered(Gst.MessageType.ERROR)
    if message is not None:
        error, debug = message.parse_error()
        sys.exit(f"{error.message}\n{debug}")


def sound_pipeline(first, second, start, duration):
    branch = "decodebin ! audioconvert"
    return Gst.parse_launch(
        f"erasefxaudio name=fade sequence=true start={start} duration={duration} "
        f"! audio/x-raw,format=S16LE ! appsink name=out sync=false "
        f"filesrc location={first} ! {branch} ! fade.sink_0 "
        f"filesrc location={second} ! {branch} ! fade.sink_1")


def samples(play, count=None):
    """The samples the appsink gets, from the first one's place: (first
    sample's index counted from stream time 0, channels, bytes)."""
    sink = play.get_by_name("out")
    data, first, channels, rate = b"", None, 1, 1
    while count is None or len(data) < count * 2 * channels:
        sample = sink.emit("try-pull-sample", 20 * Gst.SECOND)
        if sample is None:
            break
        structure = sample.get_caps().get_structure(0)
        channels, rate = structure.get_value("channels"), structure.get_value("rate")
        buffer = sample.get_buffer()
        if first is None:
            time = sample.get_segment().to_stream_time(Gst.Format.TIME, buffer.pts)
            first = round(time * rate / Gst.SECOND)
        data += buffer.extract_dup(0, buffer.get_size())
    if count is not None:
        data = data[:count * 2 * channels]
    return first, channels, data


def sound_main(first, second, start, duration, count, *seeks):
    play = sound_pipeline(first, second, start, duration)
    play.set_state(Gst.State.PLAYING)
    begin, channels, straight = samples(play)
    fail_on_error(play)
    play.set_state(Gst.State.NULL)
    report = {"straight": {"first": begin, "samples": len(straight) // 2 // channels}, "seeks": {}}
    for seek in seeks:
        play = sound_pipeline(first, second, start, duration)
        play.set_state(Gst.State.PAUSED)
        play.get_state(Gst.CLOCK_TIME_NONE)
        if not play.seek_simple(Gst.Format.TIME, Gst.SeekFlags.FLUSH | Gst.SeekFlags.ACCURATE,
                                int(seek)):
            sys.exit(f"the seek to {seek} was refused")
        play.set_state(Gst.State.PLAYING)
        at, _, taken = samples(play, int(count))
        fail_on_error(play)
        play.set_state(Gst.State.NULL)
        offset = (at - begin) * 2 * channels
        expected = straight[offset:offset + len(taken)]
        differ = sum(1 for k in range(0, len(taken), 2) if taken[k:k + 2] != expected[k:k + 2])
        report["seeks"][seek] = {"first": at, "samples": len(taken) // 2 // channels,
                                 "differ": differ + (len(taken) - len(expected)) // 2}
    print(json.dumps(report))


def main():
    Gst.init(None)
    if sys.argv[1] == "--sound":
        sound_main(*sys.argv[2:])
        return
    first, second, start, duration, count, *seeks = sys.argv[1:]
    play = pipeline(first, second, start, duration)
    play.set_state(Gst.State.PLAYING)
    straight = dict(frames(play))
    fail_on_error(play)
    play.set_state(Gst.State.NULL)
    own = []
    for clip in (first, second):
        play = alone(clip)
        play.set_state(Gst.State.PLAYING)
        own.append(dict(frames(play)))
        fail_on_error(play)
        play.set_state(Gst.State.NULL)
    start, end = int(start), int(start) + int(duration)
    misplaced = [time for time, digest in straight.items()
                 if (time < start and own[0].get(time) != digest)
                 or (time >= end and own[1].get(time - start) != digest)]
    report = {"straight": sorted(straight), "misplaced": sorted(misplaced), "seeks": {}}
    for seek in seeks:
        play = pipeline(first, second, start, duration)
        play.set_state(Gst.State.PAUSED)
        play.get_state(Gst.CLOCK_TIME_NONE)
        if not play.seek_simple(Gst.Format.TIME, Gst.SeekFlags.FLUSH | Gst.SeekFlags.ACCURATE,
                                int(seek)):
            sys.exit(f"the seek to {seek} was refused")
        play.set_state(Gst.State.PLAYING)
        taken = frames(play, int(count))
        fail_on_error(play)
        play.set_state(Gst.State.NULL)
        report["seeks"][seek] = {
            "times": [time for time, _ in taken],
            "differ": [time for time, digest in taken if straight.get(time) != digest],
        }
    print(json.dumps(report))


if __name__ == "__main__":
    main()
