"""Kdenlive itself, driven headless as a user would, mixes three clips on one
track with one of our transitions, and melt renders what Kdenlive saved.

The user's steps: start Kdenlive with our files in a private HOME (the
plugins in ~/.frei0r-1/lib, the transition files in the user's Kdenlive
folder, no FREI0R_PATH), add three pictures to the project and the timeline
back to back, add a mix at both cuts (Kdenlive's "Add mix", its default
Dissolve), switch each mix to Push in the mix panel's type box, tick Reverse
on the mix whose first input Kdenlive made the clip that plays next (the
one it ticks Reverse on for its own Dissolve), and save. Every step goes
through Kdenlive's own actions on D-Bus, and mouse clicks and keys on its
window where a widget has no action.

Then melt renders the saved project, and each mix must run from the clip
that plays first to the next one: its first frame close to the outgoing
clip, its last close to the incoming one, its middle unlike both.

Every process started here (Xvfb, the session bus, Kdenlive, melt) is ended
by its process group. On a failure the steps taken, the last screenshots and
Kdenlive's log are printed.

usage: kdenlive_stage.py BUILD_DIR WORK_DIR
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
import zlib
from pathlib import Path

import numpy

SCREEN = (1600, 1000)
TRANSITION = "Push"
PLUGIN = "erasefx_push"
COLOURS = {"red": (230, 40, 40), "green": (40, 200, 60), "blue": (40, 60, 230)}
FPS = 25
CLIP_SECONDS = 2
MIX_FRAMES = 25  # Kdenlive's default mix duration, one second
STAGE_SECONDS = 420  # the whole stage, every retry included

# Where the widgets without an action lie in Kdenlive's default layout on a
# 1600 x 1000 screen: the mix panel's type box and its Reverse box.
TYPE_BOX = (1050, 503)
REVERSE_BOX = (1148, 544)
TRACK_ROW = 715  # a screen row through the V1 track, below the clip names


class StageError(Exception):
    pass


class Stage:
    def __init__(self, build, work):
        self.build, self.work = build, work
        self.home = work / "home"
        self.steps = []
        self.processes = []
        self.deadline = time.monotonic() + STAGE_SECONDS
        self.env = {}
        self.kdenlive = None

    # -- bookkeeping --------------------------------------------------------

    def step(self, text):
        self.steps.append(text)
        print(f"   {text}", flush=True)

    def remaining(self):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise StageError("the stage ran out of time")
        return left

    def start(self, args, log, **kwargs):
        """A process in a process group of its own, ended by stop_all()."""
        process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True,
                                   env=self.env or None, **kwargs)
        self.processes.append(process)
        return process

    def stop(self, process):
        if process is None:
            return
        if process.poll() is None:
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(process.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    process.wait(timeout=5)
                    break
                except subprocess.TimeoutExpired:
                    continue
        if process in self.processes:
            self.processes.remove(process)

    def stop_all(self):
        for process in reversed(list(self.processes)):
            self.stop(process)

    def run(self, args, timeout=60, check=True):
        result = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                env=self.env, timeout=min(timeout, self.remaining()))
        if check and result.returncode != 0:
            raise StageError(f"{' '.join(map(str, args))} failed: {result.stderr.strip()}")
        return result.stdout

    # -- the desktop ----------------------------------------------------------

    def prepare_home(self):
        """A private HOME holding our plugins and transition files where a
        user would put them, and settings for short picture clips."""
        if self.work.exists():
            shutil.rmtree(self.work)
        plugins = self.home / ".frei0r-1" / "lib"
        files = self.home / ".local" / "share" / "kdenlive" / "transitions"
        config = self.home / ".config"
        for folder in (plugins, files, config, self.home / ".cache", self.home / "run"):
            folder.mkdir(parents=True)
        (self.home / "run").chmod(0o700)
        for plugin in (self.build / "frei0r").glob("erasefx_*.so"):
            shutil.copy(plugin, plugins)
        for xml in (self.build / "kdenlive" / "transitions").glob("*.xml"):
            shutil.copy(xml, files)
        duration = f"00:00:{CLIP_SECONDS:02d}:00"
        (config / "kdenliverc").write_text(f"[misc]\nimage_duration={duration}\n")
        env = {k: v for k, v in os.environ.items()
               if k not in ("FREI0R_PATH", "MLT_FREI0R_PLUGIN_PATH", "DISPLAY", "WAYLAND_DISPLAY",
                            "DBUS_SESSION_BUS_ADDRESS", "XDG_DATA_DIRS", "SESSION_MANAGER")}
        env.update(HOME=str(self.home), XDG_CONFIG_HOME=str(config),
                   XDG_DATA_HOME=str(self.home / ".local" / "share"),
                   XDG_CACHE_HOME=str(self.home / ".cache"), XDG_RUNTIME_DIR=str(self.home / "run"),
                   QT_QPA_PLATFORM="xcb", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.env = env
        self.step(f"private HOME {self.home}: {len(list(plugins.iterdir()))} plugins in "
                  f"~/.frei0r-1/lib, {len(list(files.iterdir()))} files in the Kdenlive folder")

    def start_display(self):
        """Xvfb on a display it picks itself, started up to three times."""
        for attempt in range(3):
            read, write = os.pipe()
            log = open(self.work / f"xvfb{attempt}.log", "w")
            xvfb = self.start(["Xvfb", "-displayfd", str(write), "-noreset", "-nolisten", "tcp",
                               "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24"], log, pass_fds=(write,))
            os.close(write)
            number = b""
            started = time.monotonic()
            while time.monotonic() - started < 20 and not number.endswith(b"\n"):
                chunk = os.read(read, 16) if _readable(read, 1) else b""
                if not chunk and xvfb.poll() is not None:
                    break
                number += chunk
            os.close(read)
            if number.strip().isdigit():
                self.env["DISPLAY"] = f":{number.strip().decode()}"
                self.step(f"Xvfb on {self.env['DISPLAY']}")
                return
            self.stop(xvfb)
            self.step(f"Xvfb did not start (attempt {attempt + 1})")
        raise StageError("Xvfb did not start")

    def start_bus(self):
        """A private session bus: Kdenlive exits at once without one."""
        address_file = self.work / "bus-address"
        with open(address_file, "w") as address, open(self.work / "dbus.log", "w") as log:
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    "--print-address=1"], stdin=subprocess.DEVNULL,
                                   stdout=address, stderr=log, start_new_session=True,
                                   env=self.env)
        self.processes.append(bus)
        for _ in range(100):
            text = address_file.read_text().strip()
            if text:
                self.env["DBUS_SESSION_BUS_ADDRESS"] = text.splitlines()[0]
                self.step("session bus started")
                return
            time.sleep(0.1)
        raise StageError("the session bus did not start")

    # -- Kdenlive ------------------------------------------------------------

    def start_kdenlive(self):
        self.kdenlive_log = self.work / "kdenlive.log"
        self.kdenlive = self.start(["kdenlive"], open(self.kdenlive_log, "a"))
        self.service = f"org.kde.kdenlive-{self.kdenlive.pid}"
        while True:
            self.remaining()
            if self.kdenlive.poll() is not None:
                raise StageError("Kdenlive exited at start")
            names = self.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                              "--object-path", "/org/freedesktop/DBus",
                              "--method", "org.freedesktop.DBus.ListNames"], check=False)
            if self.service in names and "MainWindow_1" in self.run(
                    ["gdbus", "introspect", "--session", "--dest", self.service,
                     "--object-path", "/kdenlive"], check=False):
                break
            time.sleep(1)
        time.sleep(3)  # the window finishes its layout
        self.step(f"Kdenlive started ({self.service})")

    def call(self, method, *args):
        return self.run(["gdbus", "call", "--session", "--dest", self.service,
                         "--object-path", "/kdenlive/MainWindow_1", "--method", method,
                         *map(str, args)])

    def action(self, name):
        self.step(f"action {name}")
        self.call("org.kde.KMainWindow.activateAction", name)
        time.sleep(1.5)

    def click(self, x, y, what):
        self.step(f"click {what} at {x},{y}")
        self.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])
        time.sleep(1.5)

    def keys(self, text, what):
        self.step(f"type {what}")
        self.run(["xdotool", "type", "--delay", "40", text])
        self.run(["xdotool", "key", "Return"])
        time.sleep(2)

    def screen(self, name):
        """The screen as an H x W x 3 array, kept as a PNG for the log."""
        raw = self.run_bytes(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size",
                              f"{SCREEN[0]}x{SCREEN[1]}", "-i", self.env["DISPLAY"], "-frames:v",
                              "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"])
        picture = numpy.frombuffer(raw, numpy.uint8).reshape(SCREEN[1], SCREEN[0], 3)
        _write_png(self.work / f"screen-{name}.png", picture)
        return picture

    def run_bytes(self, args):
        return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, check=True,
                              env=self.env, timeout=min(30, self.remaining())).stdout

    def clip_centres(self):
        """The middle of each picture clip on the track, found by its colour."""
        row = self.screen("clips")[TRACK_ROW].astype(int)
        centres = {}
        for name, colour in COLOURS.items():
            xs = numpy.nonzero(numpy.abs(row - colour).sum(axis=1) < 40)[0]
            if len(xs) < 10:
                raise StageError(f"the {name} clip is not on the track")
            centres[name] = int(numpy.median(xs))
        return centres

    def mix_spots(self):
        """The middle of each mix drawn on the track: the runs of pixels at the
        cuts that belong to no clip."""
        row = self.screen("mixes")[TRACK_ROW].astype(int)
        centres = self.clip_centres()
        spots = []
        for left, right in (("red", "green"), ("green", "blue")):
            span = row[centres[left]:centres[right]]
            near = [numpy.abs(span - COLOURS[c]).sum(axis=1) < 40 for c in (left, right)]
            lone = numpy.nonzero(~near[0] & ~near[1] & (span.sum(axis=1) > 200))[0]
            if len(lone) == 0:
                raise StageError(f"no mix drawn between the {left} and {right} clips")
            spots.append(centres[left] + int(numpy.median(lone)))
        return spots

    def save_as(self, path):
        # The call returns only when the file dialog closes: it is left
        # running while the path is typed into the dialog.
        self.step("action file_save_as")
        call = self.start(["gdbus", "call", "--session", "--dest", self.service,
                           "--object-path", "/kdenlive/MainWindow_1", "--method",
                           "org.kde.KMainWindow.activateAction", "file_save_as"],
                          subprocess.DEVNULL)
        time.sleep(3)
        self.keys(str(path), f"the project's path {path}")
        self.wait_for_file(path)
        self.stop(call)

    def wait_for_file(self, path, since=0.0):
        while not (path.exists() and path.stat().st_mtime > since and
                   path.read_text(errors="replace").rstrip().endswith("</mlt>")):
            self.remaining()
            time.sleep(0.5)
        time.sleep(1)
        self.step(f"Kdenlive saved {path.name}")

    def build_project(self, project):
        for colour in COLOURS:
            self.call("org.kde.kdenlive.MainWindow.addProjectClip", self.work / f"{colour}.png")
        self.step("three pictures added to the project bin")
        time.sleep(3)
        for colour in COLOURS:
            self.call("org.kde.kdenlive.MainWindow.addTimelineClip", self.work / f"{colour}.png")
            time.sleep(1.5)
        self.step("the three pictures added to the timeline back to back")
        self.action("zoom_fit")
        centres = self.clip_centres()
        # Add mix on the first clip mixes it with the second, on the second
        # with the third.
        for colour in ("red", "green"):
            self.click(centres[colour], TRACK_ROW, f"the {colour} clip")
            self.action("mix_clip")
        self.save_as(project)
        dissolves = mixes(project)
        if len(dissolves) != 2:
            raise StageError(f"Kdenlive made {len(dissolves)} mixes, not 2")
        for index, spot in enumerate(self.mix_spots()):
            self.click(spot, TRACK_ROW, f"mix {index + 1}")
            self.click(*TYPE_BOX, "the mix panel's type box")
            self.keys(TRANSITION, f"{TRANSITION} in the type list")
            if dissolves[index]["reverse"] == "1":
                self.click(*REVERSE_BOX, "the mix panel's Reverse box")
        saved = project.stat().st_mtime
        self.action("file_save")
        self.wait_for_file(project, saved)
        return dissolves


def _readable(fd, seconds):
    import select
    return bool(select.select([fd], [], [], seconds)[0])


def _write_png(path, picture):
    height, width, _ = picture.shape
    raw = b"".join(b"\0" + picture[y].tobytes() for y in range(height))

    def chunk(kind, data):
        return (len(data).to_bytes(4, "big") + kind + data +
                zlib.crc32(kind + data).to_bytes(4, "big"))

    header = width.to_bytes(4, "big") + height.to_bytes(4, "big") + bytes([8, 2, 0, 0, 0])
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


def write_pictures(work):
    for name, colour in COLOURS.items():
        picture = numpy.empty((90, 160, 3), numpy.uint8)
        picture[:] = colour
        _write_png(work / f"{name}.png", picture)


def frames_of(time_text):
    """Kdenlive's clock times ("00:00:01.960") in frames."""
    hours, minutes, seconds = time_text.split(":")
    return round((int(hours) * 3600 + int(minutes) * 60 + float(seconds)) * FPS)


def mixes(project):
    """The same-track mixes of the saved project, in timeline order: their
    service, in and out frames and properties."""
    found = []
    for transition in ElementTree.parse(project).getroot().iter("transition"):
        props = {p.get("name"): (p.text or "") for p in transition.findall("property")}
        if "kdenlive:mixcut" in props:
            props["in"], props["out"] = frames_of(transition.get("in")), frames_of(transition.get("out"))
            found.append(props)
    return sorted(found, key=lambda p: p["in"])


def check_project(project, dissolves):
    saved = mixes(project)
    if len(saved) != 2:
        raise StageError(f"the saved project holds {len(saved)} mixes, not 2")
    for index, (mix, dissolve) in enumerate(zip(saved, dissolves)):
        if mix.get("mlt_service") != f"frei0r.{PLUGIN}":
            raise StageError(f"mix {index + 1} is {mix.get('mlt_service')}, not {PLUGIN}")
        if mix.get("progress") != "0=0;-1=1":
            raise StageError(f"mix {index + 1} saved progress {mix.get('progress')!r}")
        if mix.get("reverse", "0") != dissolve["reverse"]:
            raise StageError(f"mix {index + 1} saved reverse={mix.get('reverse')}, "
                             f"Kdenlive's Dissolve reverse={dissolve['reverse']}")
        print(f"   mix {index + 1}: frames {mix['in']}-{mix['out']}, a_track {mix['a_track']}, "
              f"b_track {mix['b_track']}, progress {mix['progress']}, reverse {mix.get('reverse')}")
    return saved


def render(stage, project, out, last_frame):
    """melt renders the saved project up to `last_frame` into small PPM frames
    (frame n into n+1.ppm), with the user's HOME, so that it finds the plugins
    where Kdenlive did; a run that hangs (Debian's melt does, now and then) is
    started once more."""
    for attempt in range(2):
        if out.exists():
            shutil.rmtree(out)
        out.mkdir()
        log = open(stage.work / f"melt{attempt}.log", "w")
        melt = stage.start(["melt", str(project), f"out={last_frame}", "-consumer",
                            f"avformat:{out}/%04d.ppm", "vcodec=ppm", "width=160", "height=90",
                            "real_time=0"], log)
        try:
            melt.wait(timeout=min(90, stage.remaining()))
            stage.processes.remove(melt)
            if melt.returncode == 0 and any(out.iterdir()):
                stage.step(f"melt rendered {len(list(out.iterdir()))} frames")
                return
        except subprocess.TimeoutExpired:
            stage.step(f"melt hung (attempt {attempt + 1})")
        stage.stop(melt)
    raise StageError("melt did not render the project")


def read_frame(path):
    data = path.read_bytes()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    return numpy.frombuffer(data[header.end():], numpy.uint8).reshape(height, width, 3)


def check_frames(out, saved):
    """Each mix runs from the clip that plays first to the next one."""
    order = list(COLOURS)
    for index, mix in enumerate(saved):
        outgoing, incoming = (numpy.array(COLOURS[c]) for c in order[index:index + 2])
        # The middle of the picture (16:9 pictures in a 16:9 profile: no bars).
        def distance(frame, colour):
            return float(numpy.abs(frame[10:80, 20:140].astype(int) - colour).mean())

        def frame(number):
            return read_frame(out / f"{number + 1:04d}.ppm")
        first, last = frame(mix["in"]), frame(mix["out"])
        middle = frame((mix["in"] + mix["out"]) // 2)
        figures = {
            "first frame to outgoing": distance(first, outgoing),
            "last frame to incoming": distance(last, incoming),
            "middle to outgoing": distance(middle, outgoing),
            "middle to incoming": distance(middle, incoming),
        }
        print(f"   mix {index + 1} ({order[index]} to {order[index + 1]}): " +
              ", ".join(f"{k} {v:.1f}" for k, v in figures.items()))
        if figures["first frame to outgoing"] > 30 or figures["last frame to incoming"] > 30:
            raise StageError(f"mix {index + 1} does not run from the {order[index]} clip "
                             f"to the {order[index + 1]} one")
        if figures["middle to outgoing"] < 40 or figures["middle to incoming"] < 40:
            raise StageError(f"mix {index + 1}'s middle frame is not between the two clips")


def main():
    build, work = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    stage = Stage(build, work)
    started = time.monotonic()
    try:
        stage.prepare_home()
        write_pictures(work)
        stage.start_display()
        stage.start_bus()
        project = work / "three-clips.kdenlive"
        saved = None
        for attempt in range(2):  # a loaded machine may lose a click: once more
            if project.exists():
                project.unlink()
            try:
                stage.start_kdenlive()
                dissolves = stage.build_project(project)
                saved = check_project(project, dissolves)
                break
            except StageError as error:
                if attempt == 1:
                    raise
                stage.step(f"attempt 1 failed ({error}): Kdenlive once more")
            finally:
                stage.stop(stage.kdenlive)  # (22.12 may crash or hang on quit)
        out = work / "frames"
        render(stage, project, out, saved[-1]["out"] + 10)
        check_frames(out, saved)
    except (StageError, subprocess.SubprocessError, OSError) as error:
        print(f"Kdenlive stage FAILED: {error}", file=sys.stderr)
        print("   steps driven:\n" + "\n".join(f"     {s}" for s in stage.steps), file=sys.stderr)
        print(f"   screenshots and logs in {work}", file=sys.stderr)
        log = work / "kdenlive.log"
        if log.exists():
            print("   Kdenlive's log, last lines:", file=sys.stderr)
            print("\n".join(log.read_text(errors="replace").splitlines()[-25:]), file=sys.stderr)
        return 1
    finally:
        stage.stop_all()
    print(f"   Kdenlive stage passed in {time.monotonic() - started:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
