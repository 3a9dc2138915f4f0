"""A GStreamer program, through GObject introspection, that changes the
erasefx element's settings while it plays, as an application does. It
prints one JSON line: the frames that came (all of them, when no change
stops the pipeline), the warnings and errors on the bus, and what each
property read back after each change.

    python3 refusal_program.py FRAMES [SETTINGS CHANGES]

SETTINGS are more of the element's settings on its gst-launch line
("sequence=true"), CHANGES a JSON list of [property, value] pairs to set
instead of the ones below.
"""

import json
import sys

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402

CAPS = "video/x-raw,format=I420,width=64,height=48,framerate=25/1"

# (property, value) in the order they are set, after the first frames.
CHANGES = [
    ("transition", "nothing"),
    ("transition", "doorway"),
    ("renderer", "packed"),
    ("sequence", True),
    ("progress", 1.5),
    ("duration", 2**60),
    ("start", 40_000_000),
]


def main():
    count = int(sys.argv[1])
    settings = sys.argv[2] if len(sys.argv) > 2 else ""
    changes = json.loads(sys.argv[3]) if len(sys.argv) > 3 else CHANGES
    Gst.init(None)
    play = Gst.parse_launch(
        f"erasefx name=mix transition=push start=0 duration=1000000000 {settings} "
        "! appsink name=out sync=false "
        f"videotestsrc pattern=smpte-rp-219 num-buffers={count} ! {CAPS} ! mix.sink_0 "
        f"videotestsrc pattern=gradient num-buffers={count} ! {CAPS} ! mix.sink_1")
    mix, sink = play.get_by_name("mix"), play.get_by_name("out")
    play.set_state(Gst.State.PLAYING)
    frames = 0
    for _ in range(3):
        if sink.emit("try-pull-sample", 10 * Gst.SECOND) is not None:
            frames += 1
    readback = []
    for name, value in changes:
        mix.set_property(name, value)
        shown = mix.get_property(name)
        readback.append([name, shown.value_nick if hasattr(shown, "value_nick") else shown])
    while sink.emit("try-pull-sample", 10 * Gst.SECOND) is not None:
        frames += 1
    bus = play.get_bus()
    warnings, errors = [], []
    while (message := bus.pop_filtered(Gst.MessageType.WARNING | Gst.MessageType.ERROR)):
        text = (message.parse_warning() if message.type == Gst.MessageType.WARNING
                else message.parse_error())[0].message
        (warnings if message.type == Gst.MessageType.WARNING else errors).append(text)
    play.set_state(Gst.State.NULL)
    print(json.dumps({"frames": frames, "warnings": warnings, "errors": errors,
                      "readback": readback}))


if __name__ == "__main__":
    main()
