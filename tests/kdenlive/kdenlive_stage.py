"""Kdenlive itself, driven headless as a user would, mixes three clips on one
track with our transitions, composes a fourth clip on the track above over
the third with one, resizes each both ways, and melt renders what Kdenlive
saved.

The user's steps: start Kdenlive with our files in a private HOME (the MLT
module in a folder of links beside MLT's own, named by MLT_REPOSITORY, the
transition files in the user's Kdenlive folder), add three pictures to the
project and the timeline back to back, add a mix at both cuts (Kdenlive's
"Add mix", its default Dissolve), switch the mixes to Push and CrossZoom in
the mix panel's type box, Reverse ticked nowhere. Then put a fourth picture
on V2 from 5 s, over the third clip: V1 left out of timeline operations (its
active tag off, so that the overwrite leaves it alone), V2 made the video
target, the playhead at 5 s, and "Overwrite" (B) with the picture in the
clip monitor. Click the composition box at the lower left corner of that
clip (Kdenlive adds its favourite composition, Wipe, over the part where
the clip lies on the clip below) and switch the composition to DoorWay in
its panel's type box. Each transition is resized only after the playhead
has been over it, in two rounds, each saved: first the Push mix made longer
than planted and the CrossZoom mix shorter in the mix panel's Duration box,
the composition's end brought nearer (Resize Item End); then each taken
back past its planted length the other way, the third clip's end taken
later first so that the composition has room to grow. Every step goes
through Kdenlive's own actions on D-Bus, and mouse clicks and keys on its
window where a widget has no action.

Then melt renders what each round saved, and each mix must run from the
clip that plays first to the next one, and the composition from the lower
clip to the upper one, over its whole new length: the first frame close to
the one, the last close to the other, never going back, half-way near the
middle.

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
# What each mix and the composition is switched to, as the type box lists
# it and as the saved project names it.
MIX_TRANSITIONS = [("Push (erasefx)", "erasefx.push"), ("Cross zoom (erasefx)", "erasefx.crosszoom")]
COMPOSITION_TRANSITION = ("Door way (erasefx)", "erasefx.doorway")
MLT_MODULES = "/usr/lib/x86_64-linux-gnu/mlt-7"  # Debian's MLT modules
# Two rounds of resizing on one project, each saved and rendered: the mixes'
# lengths in frames after the mix panel's Duration box, and the
# composition's after Resize Item End. Kdenlive plants a mix of MIX_FRAMES
# and the composition over the whole part where the upper clip lies on the
# lower one (22 frames here); the first round makes mix 1 longer than
# planted and mix 2 and the composition shorter, the second takes each back
# past its planted length the other way.
ROUNDS = [{"mixes": (40, 13), "composition": 15}, {"mixes": (15, 36), "composition": 32}]
# Before the second round lengthens the composition, the lower clip's end is
# taken this many frames after the upper clip's start (Resize Item End), so
# that the upper clip lies on it longer than the composition planted there.
LOWER_OVERLAP = 45
# The three clips on V1, in timeline order, and the one on V2.
COLOURS = {"red": (230, 40, 40), "green": (40, 200, 60), "blue": (40, 60, 230)}
UPPER, UPPER_COLOUR = "yellow", (230, 220, 40)
UPPER_START = 5  # seconds: where the V2 clip starts, over the blue clip after mix 2
FPS = 25
CLIP_SECONDS = 2
MIX_FRAMES = 25  # Kdenlive's default mix duration, one second
STAGE_SECONDS = 420  # the whole stage, every retry included

# Where the widgets without an action lie in Kdenlive's default layout on a
# 1600 x 1000 screen: the mix panel's type box and its Reverse box.
TYPE_BOX = (1050, 503)
REVERSE_BOX = (1148, 544)
DURATION_BOX = (1054, 572)  # the mix panel's Duration box
TRACK_ROW = 715  # a screen row through the V1 track, below the clip names
BIN_RIGHT, BIN_BOTTOM = 400, 430  # the project bin lies above and left of these
TIMELINE_TOP = 560  # the timeline's tracks lie below (the monitors above show the pictures too)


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
        (self.home / "run").mkdir(parents=True)
        (self.home / "run").chmod(0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("FREI0R_PATH", "MLT_FREI0R_PLUGIN_PATH", "MLT_REPOSITORY",
                            "ERASEFX_PLUGIN", "DISPLAY", "WAYLAND_DISPLAY",
                            "DBUS_SESSION_BUS_ADDRESS", "XDG_DATA_DIRS", "SESSION_MANAGER")}
        env.update(HOME=str(self.home), XDG_CONFIG_HOME=str(self.home / ".config"),
                   XDG_DATA_HOME=str(self.home / ".local" / "share"),
                   XDG_CACHE_HOME=str(self.home / ".cache"), XDG_RUNTIME_DIR=str(self.home / "run"),
                   QT_QPA_PLATFORM="xcb", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.env = env
        self.fresh_settings()

    def fresh_settings(self):
        """The HOME's settings, data and caches as a new user's, with our
        files: a second Kdenlive start finds no window layout or favourite
        the first one saved."""
        modules = self.home / ".local" / "lib" / "mlt-7"
        files = self.home / ".local" / "share" / "kdenlive" / "transitions"
        config = self.home / ".config"
        for folder in (".local", ".config", ".cache"):
            if (self.home / folder).exists():
                shutil.rmtree(self.home / folder)
        for folder in (modules, files, config, self.home / ".cache"):
            folder.mkdir(parents=True)
        # MLT's modules as a folder of links, MLT's own and ours, named by
        # MLT_REPOSITORY, as the README says.
        for module in Path(MLT_MODULES).glob("*.so"):
            (modules / module.name).symlink_to(module)
        (modules / "libmlterasefx.so").symlink_to(self.build / "mlt" / "libmlterasefx.so")
        self.env["MLT_REPOSITORY"] = str(modules)
        for xml in (self.build / "kdenlive" / "transitions").glob("*.xml"):
            shutil.copy(xml, files)
        duration = f"00:00:{CLIP_SECONDS:02d}:00"
        (config / "kdenliverc").write_text(f"[misc]\nimage_duration={duration}\n")
        self.step(f"private HOME {self.home}: {len(list(modules.iterdir()))} MLT modules in "
                  f"~/.local/lib/mlt-7 (MLT_REPOSITORY), {len(list(files.iterdir()))} files "
                  "in the Kdenlive folder")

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

    def action(self, name, wait=1.5):
        self.step(f"action {name}")
        self.call("org.kde.KMainWindow.activateAction", name)
        time.sleep(wait)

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
        for colour in [*COLOURS, UPPER]:
            self.call("org.kde.kdenlive.MainWindow.addProjectClip", self.work / f"{colour}.png")
        self.step("four pictures added to the project bin")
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
        # Each round resizes the mixes to either side of this length.
        if any(d["out"] - d["in"] != MIX_FRAMES for d in dissolves):
            raise StageError(f"Kdenlive planted mixes of {[d['out'] - d['in'] for d in dissolves]} "
                             f"frames, not {MIX_FRAMES}")
        for index, spot in enumerate(self.mix_spots()):
            name = MIX_TRANSITIONS[index][0]
            self.click(spot, TRACK_ROW, f"mix {index + 1}")
            self.click(*TYPE_BOX, "the mix panel's type box")
            self.keys(name, f"{name} in the type list")
        self.scrub(UPPER_START)  # over both mixes
        self.resize_mixes(ROUNDS[0]["mixes"])
        self.add_upper_clip()
        self.add_composition()
        self.scrub(UPPER_START + 1)  # and the composition
        self.resize_composition(ROUNDS[0]["composition"])
        self.save(project)
        return dissolves

    def resize_again(self, project):
        """The second round on the same project: the playhead over every
        transition once more, the mixes resized the other way, the lower
        clip's end taken later, the composition lengthened over it, saved."""
        self.scrub(UPPER_START + 1)
        self.resize_mixes(ROUNDS[1]["mixes"])
        self.click(self.clip_centres()[list(COLOURS)[-1]], TRACK_ROW, "the lower clip")
        self.seek_to(UPPER_START * FPS + LOWER_OVERLAP)
        self.action("resize_timeline_clip_end")
        self.resize_composition(ROUNDS[1]["composition"])
        self.save(project)

    def resize_mixes(self, lengths):
        for index, spot in enumerate(self.mix_spots()):
            self.click(spot, TRACK_ROW, f"mix {index + 1}")
            self.set_mix_duration(lengths[index], f"mix {index + 1}")

    def save(self, project):
        saved = project.stat().st_mtime
        self.action("file_save")
        self.wait_for_file(project, saved)

    def add_upper_clip(self):
        """The fourth picture on V2 from UPPER_START, by Kdenlive's Overwrite
        of the clip monitor's picture at the timeline's playhead on the
        target track."""
        # Overwrite lifts the zone on every active track: V1 is taken out.
        self.action("activate_video_1", 0.5)
        self.action("switch_active_target", 0.5)
        self.action("activate_video_2", 0.5)
        self.action("switch_track_target", 0.5)
        # The seeks move the active monitor, the project's since the clicks
        # on the timeline; the click in the bin makes the clip monitor active.
        self.action("seek_start", 0.5)
        for _ in range(UPPER_START):
            self.action("monitor_seek_forward-one-second", 0.5)
        x, y = self.bin_thumbnail()
        self.click(x, y, f"the {UPPER} picture in the project bin (it shows in the clip monitor)")
        self.action("overwrite_to_in_point")
        self.action("zoom_fit")

    def add_composition(self):
        """Clicks the composition box at the lower left corner of the V2 clip,
        which appears while the mouse is over the clip, and switches what
        Kdenlive adds there to our transition."""
        left, bottom = self.upper_clip_corner()
        self.step(f"hover the {UPPER} clip")
        self.run(["xdotool", "mousemove", str(left + 40), str(bottom - 20)])
        time.sleep(0.5)
        self.run(["xdotool", "mousemove", str(left + 20), str(bottom - 10)])
        time.sleep(0.3)
        self.run(["xdotool", "mousemove", str(left + 7), str(bottom - 6)])
        time.sleep(1)
        self.click(left + 7, bottom - 6, "the composition box at the clip's lower left corner")
        self.screen("composition")
        self.click(*TYPE_BOX, "the composition panel's type box")
        name = COMPOSITION_TRANSITION[0]
        self.keys(name, f"{name} in the type list")
        self.composition_spot = (left + 7, bottom - 6)

    def scrub(self, seconds):
        """The playhead moved over the first `seconds` of the timeline, a
        second at a time, as an editor looks at the transitions, and back
        to the start. (It stays inside the timeline, which keeps the view
        where it is.)"""
        self.action("seek_start", 0.5)
        for _ in range(seconds):
            self.action("monitor_seek_forward-one-second", 0.5)
        self.action("seek_start", 0.5)

    def set_mix_duration(self, frames, what):
        """The mix panel's Duration box (a timecode, hours to frames) set to
        `frames`."""
        self.screen(f"duration-{what.replace(' ', '-')}")
        self.click(*DURATION_BOX, f"the mix panel's Duration box ({what})")
        self.run(["xdotool", "key", "ctrl+a"])
        self.keys(f"00:00:{frames // FPS:02d}:{frames % FPS:02d}", f"{frames} frames")

    def resize_composition(self, frames):
        """The composition selected and its end taken to the playhead,
        `frames` after the upper clip's start (Kdenlive's Resize Item End,
        nearer or further)."""
        self.click(*self.composition_spot, "the composition")
        self.seek_to(UPPER_START * FPS + frames)
        self.action("resize_timeline_clip_end")

    def seek_to(self, frame):
        """The playhead from the start to `frame`, seconds then frames."""
        self.action("seek_start", 0.5)
        for _ in range(frame // FPS):
            self.action("monitor_seek_forward-one-second", 0.5)
        for _ in range(frame % FPS):
            self.action("monitor_seek_forward-one-frame", 0.2)

    def bin_thumbnail(self):
        """The middle of the upper picture's thumbnail in the project bin."""
        ys, xs = numpy.nonzero(numpy.abs(self.screen("bin")[:BIN_BOTTOM, :BIN_RIGHT].astype(int) -
                                         UPPER_COLOUR).sum(axis=2) < 40)
        if len(xs) < 100:
            raise StageError(f"the {UPPER} picture is not in the project bin")
        return int(numpy.median(xs)), int(numpy.median(ys))

    def upper_clip_corner(self):
        """The left edge and the bottom of the V2 clip on the screen, found by
        its colour below the monitors."""
        tracks = self.screen("upper")[TIMELINE_TOP:].astype(int)
        mask = numpy.abs(tracks - UPPER_COLOUR).sum(axis=2) < 40
        rows, columns = numpy.nonzero(mask)
        if len(rows) < 200:
            raise StageError(f"the {UPPER} clip is not on the timeline")
        # The clip's own columns: those where the colour fills most of its height.
        full = numpy.nonzero(mask.sum(axis=0) > 0.6 * (rows.max() - rows.min()))[0]
        if len(full) < 10:
            raise StageError(f"the {UPPER} clip is not whole on the timeline")
        return int(full.min()), TIMELINE_TOP + int(rows.max())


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
    for name, colour in [*COLOURS.items(), (UPPER, UPPER_COLOUR)]:
        picture = numpy.empty((90, 160, 3), numpy.uint8)
        picture[:] = colour
        _write_png(work / f"{name}.png", picture)


def frames_of(time_text):
    """Kdenlive's clock times ("00:00:01.960") in frames."""
    hours, minutes, seconds = time_text.split(":")
    return round((int(hours) * 3600 + int(minutes) * 60 + float(seconds)) * FPS)


def transitions(project):
    """The saved project's transitions that are not Kdenlive's own track
    compositing: their properties, with their in and out frames."""
    found = []
    for transition in ElementTree.parse(project).getroot().iter("transition"):
        props = {p.get("name"): (p.text or "") for p in transition.findall("property")}
        if "internal_added" in props or transition.get("in") is None:
            continue
        props["in"], props["out"] = frames_of(transition.get("in")), frames_of(transition.get("out"))
        found.append(props)
    return sorted(found, key=lambda p: p["in"])


def mixes(project):
    """The same-track mixes of the saved project, in timeline order: their
    service, in and out frames and properties."""
    return [t for t in transitions(project) if "kdenlive:mixcut" in t]


def compositions(project):
    """The compositions between tracks of the saved project."""
    return [t for t in transitions(project) if "kdenlive:mixcut" not in t]


def video_tracks(project):
    """The video tracks of the saved project from the lowest up: for each its
    index among the timeline's tracks (a composition's a_track and b_track)
    and the first and last frame of each picture on it, by name."""
    root = ElementTree.parse(project).getroot()
    by_id = {e.get("id"): e for e in root if e.get("id")}
    names = {}
    for producer in root.iter("producer"):
        resource = {p.get("name"): p.text for p in producer.findall("property")}.get("resource", "")
        names[producer.get("id")] = Path(resource or "").stem
    timeline = next(t for t in root.iter("tractor")
                    if any(track.get("producer") == "black_track" for track in t.findall("track")))
    found = []
    for index, track in enumerate(timeline.findall("track")):
        tractor = by_id.get(track.get("producer"))
        if tractor is None or tractor.tag != "tractor":
            continue
        props = {p.get("name"): p.text for p in tractor.findall("property")}
        if props.get("kdenlive:audio_track") == "1":
            continue
        clips = {}
        for sub in tractor.findall("track"):
            position = 0
            for entry in by_id[sub.get("producer")]:
                if entry.tag == "blank":
                    position += frames_of(entry.get("length"))
                elif entry.tag == "entry":
                    length = frames_of(entry.get("out")) - frames_of(entry.get("in")) + 1
                    clips[names.get(entry.get("producer"), "")] = (position, position + length - 1)
                    position += length
        found.append((index, clips))
    return found


def check_project(project, dissolves, lengths):
    """The two mixes: ours, with no Reverse ticked, of the `lengths` the mix
    panel was given. Kdenlive marks one of its own Dissolves reverse: that
    mix starts on the clip that plays next, which our service finds itself."""
    saved = mixes(project)
    if len(saved) != 2:
        raise StageError(f"the saved project holds {len(saved)} mixes, not 2")
    for index, (mix, dissolve) in enumerate(zip(saved, dissolves)):
        service = MIX_TRANSITIONS[index][1]
        if mix.get("mlt_service") != service:
            raise StageError(f"mix {index + 1} is {mix.get('mlt_service')}, not {service}")
        if mix.get("reverse", "0") != "0":
            raise StageError(f"mix {index + 1} saved reverse={mix.get('reverse')}")
        # (Kdenlive's mix of duration d lies on d + 1 frames.)
        if mix["out"] - mix["in"] != lengths[index]:
            raise StageError(f"mix {index + 1} lies on {mix['out'] - mix['in'] + 1} frames, "
                             f"not the {lengths[index]} + 1 set in the mix panel")
        print(f"   mix {index + 1}: {service}, frames {mix['in']}-{mix['out']}, a_track "
              f"{mix['a_track']}, b_track {mix['b_track']} (Kdenlive's Dissolve reverse "
              f"{dissolve['reverse']})")
    if {d["reverse"] for d in dissolves} != {"0", "1"}:
        raise StageError("Kdenlive did not plant one mix each way: nothing to tell apart")
    return saved


def check_composition(project, last_mix, frames, planted=None):
    """The one composition: ours, from V1 to V2, from the V2 clip's start,
    where it lies on the blue clip (after the last mix), `frames` long after
    its end was moved, and, where its `planted` length is given, longer than
    that. Returns it and the length of the clips' overlap (the composition's
    planted length in the first round)."""
    found = compositions(project)
    if len(found) != 1:
        raise StageError(f"the saved project holds {len(found)} compositions, not 1")
    composition = found[0]
    (lower, lower_clips), (upper, upper_clips) = video_tracks(project)[:2]
    lower_clip = list(COLOURS)[-1]
    if UPPER not in upper_clips or lower_clip not in lower_clips:
        raise StageError(f"the {UPPER} clip is not on V2 over the {lower_clip} clip on V1: "
                         f"V1 {lower_clips}, V2 {upper_clips}")
    overlap = (upper_clips[UPPER][0], min(upper_clips[UPPER][1], lower_clips[lower_clip][1]))
    service = COMPOSITION_TRANSITION[1]
    print(f"   composition: {composition.get('mlt_service')}, frames {composition['in']}-"
          f"{composition['out']}, a_track {composition.get('a_track')}, b_track "
          f"{composition.get('b_track')}, reverse {composition.get('reverse')}; the {UPPER} "
          f"clip lies on the {lower_clip} one at frames {overlap[0]}-{overlap[1]}")
    if composition.get("mlt_service") != service:
        raise StageError(f"the composition is {composition.get('mlt_service')}, not {service}")
    if composition.get("reverse", "0") != "0":
        raise StageError(f"the composition saved reverse={composition.get('reverse')}")
    if (composition.get("a_track"), composition.get("b_track")) != (str(lower), str(upper)):
        raise StageError(f"the composition is not from V1 (track {lower}) to V2 (track {upper})")
    if (composition["in"] != overlap[0] or composition["out"] >= overlap[1] or
            overlap[0] <= last_mix["out"]):
        raise StageError("the composition does not lie at the start of the clips' overlap, "
                         "shorter than it")
    length = composition["out"] - composition["in"] + 1
    if length != frames:
        raise StageError(f"the composition lies on {length} frames, not the {frames} it was "
                         "resized to")
    if planted is not None and length <= planted:
        raise StageError(f"the composition ({length} frames) is not longer than the "
                         f"{planted} it was planted on")
    return composition, overlap[1] - overlap[0] + 1


def render(stage, project, out, last_frame):
    """melt renders the saved project up to `last_frame` into small PPM frames
    (frame n into n+1.ppm), with the user's HOME, so that it finds the plugins
    where Kdenlive did; a run that hangs (Debian's melt does, now and then) is
    started once more."""
    for attempt in range(2):
        if out.exists():
            shutil.rmtree(out)
        out.mkdir()
        log = open(stage.work / f"melt-{project.stem}-{attempt}.log", "w")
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


def passages(saved, composition):
    """What melt's frames must show: each mix from the clip that plays first
    to the next one, and the composition from the lower clip to the upper
    one, as (what, in, out, first picture, second picture)."""
    order = list(COLOURS)
    found = [(f"mix {index + 1}", mix["in"], mix["out"], *order[index:index + 2])
             for index, mix in enumerate(saved)]
    found.append(("the composition", composition["in"], composition["out"], order[-1], UPPER))
    return found


def halfway(series):
    """Where a rising series first reaches one half, as a fraction of the
    way from its first frame to its last (between frames, linearly)."""
    for n in range(1, len(series)):
        if series[n] >= 0.5 > series[n - 1]:
            below, above = series[n - 1], series[n]
            return (n - 1 + (0.5 - below) / (above - below)) / (len(series) - 1)
    return None


def check_frames(out, passages):
    """Each passage starts on its outgoing clip, ends on its incoming one and
    runs there monotonically over its whole length: the pictures' mean
    colour, as a fraction of the way from the one colour to the other, never
    goes back, lies strictly between them in the middle frame, moves between
    the first quarter and the last, and is half-way near the middle (each of
    these transitions is half-way at half its progress)."""
    colours = {**COLOURS, UPPER: UPPER_COLOUR}
    for what, first_frame, last_frame, outgoing_name, incoming_name in passages:
        outgoing = numpy.array(colours[outgoing_name], float)
        incoming = numpy.array(colours[incoming_name], float)
        way = incoming - outgoing

        def fraction(number):
            # The middle of the picture (16:9 pictures in a 16:9 profile: no bars).
            frame = read_frame(out / f"{number + 1:04d}.ppm")[10:80, 20:140].astype(float)
            return float(((frame.reshape(-1, 3).mean(axis=0) - outgoing) @ way) / (way @ way))
        series = [fraction(n) for n in range(first_frame, last_frame + 1)]
        print(f"   {what} ({outgoing_name} to {incoming_name}, frames {first_frame}-"
              f"{last_frame}): " + " ".join(f"{f:.2f}" for f in series))
        if abs(series[0]) > 0.1 or abs(series[-1] - 1) > 0.1:
            raise StageError(f"{what} does not run from the {outgoing_name} clip "
                             f"to the {incoming_name} one")
        if any(later < earlier - 0.02 for earlier, later in zip(series, series[1:])):
            raise StageError(f"{what} goes back on its way")
        # A transition that stops early holds the next clip from its middle
        # on; one cut short ends short of it (above).
        if not 0.02 < series[len(series) // 2] < 0.98 or \
                not series[len(series) // 4] < series[3 * len(series) // 4]:
            raise StageError(f"{what} does not run over its whole length")
        # One that keeps its old length after a resize is half-way early
        # (lengthened) or never gets there (shortened: it ends short, above).
        middle = halfway(series)
        if middle is None or abs(middle - 0.5) > 0.05:
            where = "nowhere" if middle is None else f"at {middle:.2f} of its length"
            raise StageError(f"{what} is half-way {where}, not near the middle: it does not "
                             "run over its whole length")


def main():
    build, work = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    stage = Stage(build, work)
    started = time.monotonic()
    try:
        stage.prepare_home()
        write_pictures(work)
        stage.start_display()
        stage.start_bus()
        project = work / "four-clips.kdenlive"
        # What each round saved (a copy of the project), with its passages.
        rounds = []
        for attempt in range(2):  # a loaded machine may lose a click: once more
            if project.exists():
                project.unlink()
            rounds = []
            try:
                if attempt:
                    stage.fresh_settings()
                stage.start_kdenlive()
                dissolves = stage.build_project(project)
                planted = None
                for number, lengths in enumerate(ROUNDS, 1):
                    if number > 1:
                        stage.resize_again(project)
                    print(f"   round {number}: mixes of {lengths['mixes']} frames, the "
                          f"composition of {lengths['composition']}")
                    saved = check_project(project, dissolves, lengths["mixes"])
                    composition, overlap = check_composition(
                        project, saved[-1], lengths["composition"], planted)
                    if planted is None:  # the first round's overlap: the planted length
                        planted = overlap
                    kept = work / f"round-{number}.kdenlive"
                    shutil.copy(project, kept)
                    rounds.append((kept, passages(saved, composition)))
                break
            except StageError as error:
                if attempt == 1:
                    raise
                stage.step(f"attempt 1 failed ({error}): Kdenlive once more")
            finally:
                stage.stop(stage.kdenlive)  # (22.12 may crash or hang on quit)
        for kept, shown in rounds:
            print(f"   {kept.name}:")
            out = work / f"frames-{kept.stem}"
            render(stage, kept, out, max(p[2] for p in shown) + 10)
            check_frames(out, shown)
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
