#!/usr/bin/env python3
"""Peak resident memory of the GStreamer element erasefx on a 16384x16384
BGRA pair (1 GiB a frame), against the same two sources alone.

    bench/gstreamer_memory.py [--size=16384] [--frames=2] [TRANSITION ...]

For each transition (Erase, which treats all rows alike, and Turn, whose
packed picture is turned, by default) it runs

    erasefx transition=T duration=0 progress=0.5 ! fakesink enable-last-sample=false
      videotestsrc pattern=solid-color num-buffers=N ! BGRA SxS ! sink_0
      videotestsrc pattern=solid-color num-buffers=N ! BGRA SxS ! sink_1

and the two sources into fakesinks, each under gst-launch-1.0, and prints
the peak resident memory of each run (wait4's ru_maxrss) in GB and in
frames; the difference is what the element holds (its output, its copies
and the input frames it keeps queued). Uses the element of build/release,
or $ERASEFX_BENCH_BUILD.
"""

import os
import subprocess
import sys
import tempfile
from pathlib import Path


# A sink that keeps no buffer once it has taken it (by default fakesink
# holds the last one, a frame the element would be charged for).
SINK = ["fakesink", "enable-last-sample=false"]


def peak_bytes(args, env):
    process = subprocess.Popen(["gst-launch-1.0", "-q", *args], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    error = process.stderr.read().decode()
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"gstreamer_memory.py: pipeline failed: {' '.join(args)}\n{error}")
    return usage.ru_maxrss * 1024


def main():
    size, frames, names = 16384, 2, []
    for arg in sys.argv[1:]:
        if arg.startswith("--size="):
            size = int(arg.split("=", 1)[1])
        elif arg.startswith("--frames="):
            frames = int(arg.split("=", 1)[1])
        else:
            names.append(arg)
    names = names or ["Erase", "Turn"]
    root = Path(__file__).resolve().parent.parent
    build = Path(os.environ.get("ERASEFX_BENCH_BUILD", root / "build" / "release"))
    if not (build / "gstreamer" / "libgsterasefx.so").exists():
        sys.exit(f"gstreamer_memory.py: build the element first (cmake --build {build})")
    caps = f"video/x-raw,format=BGRA,width={size},height={size},framerate=25/1"
    frame = size * size * 4

    def source(colour):
        return ["videotestsrc", "pattern=solid-color", f"foreground-color={colour}",
                f"num-buffers={frames}", "!", caps]

    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, GST_PLUGIN_PATH=str(build / "gstreamer"),
                   GST_REGISTRY=str(Path(folder) / "registry.bin"))
        alone = peak_bytes([*source("0xff204080"), "!", *SINK,
                            *source("0xff80c020"), "!", *SINK], env)
        print(f"{size}x{size} BGRA, {frames} frames, one frame {frame / 1e9:.2f} GB")
        print(f"{'pipeline':<24} {'peak (GB)':>10} {'frames':>7} {'element (frames)':>17}")
        print(f"{'the two sources alone':<24} {alone / 1e9:>10.2f} {alone / frame:>7.2f} {'-':>17}")
        for name in names:
            peak = peak_bytes(["erasefx", "name=mix", f"transition={name}", "duration=0",
                               "progress=0.5", "!", *SINK,
                               *source("0xff204080"), "!", "mix.sink_0",
                               *source("0xff80c020"), "!", "mix.sink_1"], env)
            print(f"{'erasefx ' + name:<24} {peak / 1e9:>10.2f} {peak / frame:>7.2f} "
                  f"{(peak - alone) / frame:>17.2f}")


if __name__ == "__main__":
    main()
