"""A live GStreamer program through GObject introspection: two live 720p30
test patterns through erasefx, drawing DoorWay at mid-transition on every
frame, and two live tones through erasefxaudio, cross-fading over the
whole run, for SECONDS of real time. It prints one JSON line: the video
and audio buffers that reached the sinks, and this process's resident
memory (kB) once a second.

    python3 live_program.py SECONDS
"""

import json
import sys
import time

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402

VIDEO = "video/x-raw,format=I420,width=1280,height=720,framerate=30/1"
AUDIO = "audio/x-raw,format=S16LE,rate=48000,channels=2"


def resident_kb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    seconds = int(sys.argv[1])
    Gst.init(None)
    play = Gst.parse_launch(
        "erasefx name=mix transition=doorway duration=0 progress=0.5 ! fakesink name=video sync=true "
        f"erasefxaudio name=fade start=0 duration={seconds * Gst.SECOND} ! fakesink name=audio sync=true "
        f"videotestsrc is-live=true pattern=ball ! {VIDEO} ! mix.sink_0 "
        f"videotestsrc is-live=true pattern=smpte ! {VIDEO} ! mix.sink_1 "
        f"audiotestsrc is-live=true freq=440 ! {AUDIO} ! fade.sink_0 "
        f"audiotestsrc is-live=true freq=660 ! {AUDIO} ! fade.sink_1")
    play.set_state(Gst.State.PLAYING)
    bus = play.get_bus()
    memory = []
    begin = time.monotonic()
    while time.monotonic() - begin < seconds:
        message = bus.timed_pop_filtered(Gst.SECOND, Gst.MessageType.ERROR | Gst.MessageType.WARNING)
        if message is not None:
            play.set_state(Gst.State.NULL)
            sys.exit(message.parse_error()[0].message if message.type == Gst.MessageType.ERROR
                     else message.parse_warning()[0].message)
        memory.append(resident_kb())
    position = play.query_position(Gst.Format.TIME)[1]
    # The sinks count what they rendered themselves: no callback into
    # Python per buffer, whose objects would blur the memory figures.
    counts = {name: play.get_by_name(name).get_property("stats").get_value("rendered")
              for name in ("video", "audio")}
    play.set_state(Gst.State.NULL)
    print(json.dumps({**counts, "position": position, "memory_kb": memory}))


if __name__ == "__main__":
    main()
