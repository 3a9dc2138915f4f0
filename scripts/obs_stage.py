"""The OBS stage: Debian's OBS Studio, headless under Xvfb with a private
HOME, switches between two scenes of the command's built-in pictures with
our transitions and records each switch losslessly in RGB; every recorded
frame must be the first scene, a frame the command draws at the progress
OBS gave that frame, or the second scene, in that order, with no frame lost,
and the sound must cross-fade linearly at every switch. OBS must lag no
frame of ours by rendering, or, where it lags even with its own Fade
(switched before and after ours), draw two thirds of the Fade's frames at
least. Then the plugin's own cost per frame at 1920x1080 for every
transition.

    obs_stage.py BUILD WORK
    obs_stage.py --installed WORK

BUILD is the optimised build (its erasefx command and OBS module); WORK is
left with the recordings, OBS's log and the screenshot of the transition
list. With --installed (the Debian package's test), OBS must load the
module from its system folder, with nothing in the per-user one, and draw
one switch with Push. What was learnt about driving OBS this way is in scripts/obs-headless.md.
"""

import configparser
import datetime
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

import numpy
import websocket

WIDTH, HEIGHT, FPS = 1280, 720, 30
BENCH_WIDTH, BENCH_HEIGHT = 1920, 1080
# Recorded and checked frame by frame; the first two have their own Parts of
# interest (a straight push, a turn over memory rows), DoorWay and CrossZoom
# draw on worker threads, CrossZoom from the random generator.
CHECKED = [("Push", {}), ("Turn", {}), ("DoorWay", {}), ("CrossZoom", {}),
           # the other choices: eased, backward, the planar renderer
           ("Turn", {"ease": "in-out-sine", "direction": "backward", "renderer": "planar"})]
DEFAULTS = {"ease": "linear", "direction": "forward", "renderer": "packed"}
# The switch back to the first scene before each run is a cut.
CUT = "Cut"
DURATION_MS = 1000
TONES = {"A": 440, "B": 880}  # Hz, each scene's sound
ATTEMPTS = 3
# OBS's own Fade, switched once before our switches and once after them in
# the same recording: what the machine lags with no transition of ours.
REFERENCE = "Fade"
BENCH_DURATION_MS = 500
TIME_LIMIT = 240  # seconds for the whole stage


class NearMiss(Exception):
    """A recorded frame one level off the command's in a few bytes: seen once
    in nine runs on two cores, in OBS's drawing of the scenes (our frame
    pass gave the command's bytes in 300 runs of that frame there)."""


class StageError(Exception):
    """What fails the stage."""


def frame_mismatch(recorded, wanted, message):
    """The error for a recorded frame that is not the one wanted: a near miss
    (NearMiss) when at most 16 bytes are one level off, else a StageError."""
    difference = numpy.abs(recorded.astype(int) - wanted.astype(int))
    worst, off = int(difference.max()), int(numpy.count_nonzero(difference))
    text = f"{message} (largest difference from it {worst}, in {off} bytes)"
    return NearMiss(text) if worst <= 1 and off <= 16 else StageError(text)


def keeps_up(lagged, total, references):
    """Whether a switch of ours that OBS rendered `total` frames of, `lagged`
    of them lagged by rendering, kept up, given (lagged, total) of each
    switch with OBS's own Fade in the same recording, one before ours and
    one after. Where OBS kept up with its Fade once, ours must lag no frame.
    Where it never did, the machine's drawing of the scenes alone is over
    the 33 ms of a frame (llvmpipe on two cores: 45 to 75 ms a frame, a
    third to two thirds of the Fade's frames lagged, varying with what else
    runs there), and OBS renders every second frame or every third. Ours,
    which reads the scenes back, draws and uploads on the same cores, must
    then draw two thirds as many frames as the Fade did on average at
    least: one such step behind it, not more."""
    if min(fade_lagged for fade_lagged, _ in references) == 0:
        return lagged == 0
    fade_drawn = sum(fade_total - fade_lagged for fade_lagged, fade_total in references) / len(references)
    return 3 * (total - lagged) >= 2 * fade_drawn


def readable(record_name):
    """The transition's name in OBS, as the module writes it."""
    words = []
    word = ""
    previous = " "
    for c in record_name:
        if not c.isalnum():
            if word:
                words.append(word)
            word, previous = "", " "
            continue
        if word and ((c.isupper() and previous.islower()) or (c.isdigit() and not previous.isdigit())):
            words.append(word)
            word = ""
        word += c.upper() if not word else c
        previous = c
    if word:
        words.append(word)
    return " ".join(words)


def source_id(record_name):
    return "erasefx_" + "_".join(re.findall(r"[a-z0-9]+", record_name.lower()))


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Stage:
    def __init__(self, build, work):
        self.build = Path(build).resolve() if build else None
        self.work = Path(work).resolve()
        self.erasefx = self.build / "bin" / "erasefx" if build else Path("/usr/bin/erasefx")
        self.home = self.work / "home"
        self.config = self.home / ".config"
        self.processes = []  # (name, Popen), stopped in reverse order
        self.deadline = time.monotonic() + TIME_LIMIT
        self.ws = None
        self.request_id = 0
        self.events = []

    # --- processes -------------------------------------------------------
    def start(self, name, args, **kwargs):
        process = subprocess.Popen(args, start_new_session=True, **kwargs)
        self.processes.append((name, process))
        return process

    def stop(self, name, process, grace=15):
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(grace)
            except subprocess.TimeoutExpired:
                print(f"obs-test: {name} ignored SIGTERM for {grace} s; killing it")
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()

    def stop_all(self):
        if self.ws:
            self.ws.close()
            self.ws = None
        while self.processes:
            self.stop(*self.processes.pop())

    def remaining(self):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise StageError(f"the stage ran over its {TIME_LIMIT} s")
        return left

    def run(self, args, **kwargs):
        return subprocess.run(args, check=True, timeout=min(120, self.remaining()), **kwargs)

    # --- the user's setup ------------------------------------------------
    def prepare(self):
        if self.work.exists():
            shutil.rmtree(self.work)
        (self.config / "obs-studio").mkdir(parents=True)
        if self.build is None:  # the system's module, and no user's
            self.names = ["Push"]
            self.port = free_port()
            self.write_settings()
            return
        # The README's per-user install, as a user runs it.
        plugins = self.config / "obs-studio" / "plugins" / "erasefx"
        self.run(["cmake", "--install", str(self.build), "--component", "obs-user-plugin",
                  "--prefix", str(plugins)], stdout=subprocess.DEVNULL)
        for needed in ["bin/64bit/erasefx.so", "bin/64bit/liberasefx.so", "data/locale/en-US.ini"]:
            if not (plugins / needed).exists():
                raise StageError(f"the per-user install left no {needed}")
        self.run([str(self.erasefx), "demo", "--pictures", str(self.work),
                  "--size", f"{WIDTH}x{HEIGHT}"], stdout=subprocess.DEVNULL)
        self.names = [t["name"] for t in json.loads(
            self.run([str(self.erasefx), "list", "--json"], capture_output=True, text=True).stdout)["transitions"]]
        self.port = free_port()
        self.write_settings()

    def write_ini(self, path, sections):
        parser = configparser.RawConfigParser()
        parser.optionxform = str  # OBS's keys are case-sensitive
        for section, values in sections.items():
            parser[section] = values
        path.parent.mkdir(parents=True, exist_ok=True)
        with open(path, "w") as out:
            parser.write(out, space_around_delimiters=False)

    def write_settings(self):
        obs = self.config / "obs-studio"
        self.write_ini(obs / "global.ini", {
            "General": {"FirstRun": "false", "LastVersion": "486539266",
                        "EnableAutoUpdates": "false"},
            "Basic": {"Profile": "erasefx", "ProfileDir": "erasefx",
                      "SceneCollection": "erasefx", "SceneCollectionFile": "erasefx"},
            "BasicWindow": {"geometry": "", "PreviewEnabled": "false"},
            "OBSWebSocket": {"FirstLoad": "false", "ServerEnabled": "true",
                             "ServerPort": str(self.port), "AlertsEnabled": "false",
                             "AuthRequired": "false"},
        })
        self.write_ini(obs / "basic" / "profiles" / "erasefx" / "basic.ini", {
            "General": {"Name": "erasefx"},
            "Video": {"BaseCX": str(WIDTH), "BaseCY": str(HEIGHT),
                      "OutputCX": str(WIDTH), "OutputCY": str(HEIGHT),
                      "FPSType": "0", "FPSCommon": str(FPS),
                      "ColorFormat": "RGB", "ColorSpace": "sRGB", "ColorRange": "Full",
                      "ScaleType": "bicubic"},
            "Output": {"Mode": "Simple"},
            "SimpleOutput": {"FilePath": str(self.work / "recordings"),
                             "RecQuality": "Lossless", "RecFormat": "mkv",
                             "FileNameWithoutSpace": "true"},
            "Audio": {"SampleRate": "48000", "ChannelSetup": "Stereo"},
        })
        (self.work / "recordings").mkdir()
        # The transitions a user adds with the transitions dock's "+" are kept
        # in the scene collection; OBS's requests cannot add one.
        transitions = [{"id": source_id(name), "name": readable(name), "settings": {}}
                       for name in self.names]
        collection = {"name": "erasefx", "sources": [], "scene_order": [],
                      "transitions": transitions, "current_transition": "Fade",
                      "transition_duration": DURATION_MS}
        scenes = obs / "basic" / "scenes"
        scenes.mkdir(parents=True)
        (scenes / "erasefx.json").write_text(json.dumps(collection, indent=1))

    # --- display and OBS -------------------------------------------------
    def start_display(self):
        """Xvfb on a free display that only holders of our cookie may use."""
        cookie = os.urandom(16).hex()
        self.xauthority = self.home / ".Xauthority"
        self.xauthority.touch(mode=0o600)
        for number in range(90, 190):
            if Path(f"/tmp/.X{number}-lock").exists() or Path(f"/tmp/.X11-unix/X{number}").exists():
                continue
            self.display = f":{number}"
            self.run(["xauth", "-f", str(self.xauthority), "add", self.display, ".", cookie])
            server = self.start("Xvfb", ["Xvfb", self.display, "-screen", "0", "1920x1080x24",
                                         "-nolisten", "tcp", "-noreset", "-auth", str(self.xauthority)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            while server.poll() is None and not Path(f"/tmp/.X11-unix/X{number}").exists():
                self.remaining()
                time.sleep(0.05)
            if server.poll() is None:
                break
            self.processes.pop()  # taken by another server meanwhile
        else:
            raise StageError("no free X display from :90 to :189")
        # A client without the cookie is turned away.
        stranger = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, timeout=10,
                                  env={"PATH": os.environ["PATH"], "DISPLAY": self.display,
                                       "XAUTHORITY": "/nonexistent"})
        if stranger.returncode == 0:
            raise StageError(f"Xvfb {self.display} lets clients in without the cookie")

    def environment(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WAYLAND"))}
        env.update(HOME=str(self.home), XDG_CONFIG_HOME=str(self.config),
                   XDG_DATA_HOME=str(self.home / ".local/share"),
                   XDG_CACHE_HOME=str(self.home / ".cache"),
                   DISPLAY=self.display, XAUTHORITY=str(self.xauthority), QT_QPA_PLATFORM="xcb",
                   LIBGL_ALWAYS_SOFTWARE="1")
        return env

    def start_obs(self):
        self.obs_log = open(self.work / "obs-stdout.txt", "w")
        self.obs = self.start("OBS", ["dbus-run-session", "--", "obs", "--disable-updater",
                                      "--disable-shutdown-check", "--verbose"],
                              env=self.environment(), cwd=str(self.home),
                              stdout=self.obs_log, stderr=subprocess.STDOUT)
        while True:
            if self.obs.poll() is not None:
                raise StageError(f"OBS ended with {self.obs.returncode}: see {self.work}/obs-stdout.txt")
            try:
                self.ws = websocket.create_connection(f"ws://127.0.0.1:{self.port}", timeout=10)
                break
            except OSError:
                self.remaining()
                time.sleep(0.25)
        hello = json.loads(self.ws.recv())
        if hello["op"] != 0:
            raise StageError(f"obs-websocket said {hello} first")
        self.ws.send(json.dumps({"op": 1, "d": {"rpcVersion": 1}}))
        if json.loads(self.ws.recv())["op"] != 2:
            raise StageError("obs-websocket did not identify us")

    def request(self, kind, data=None, timeout=30):
        self.request_id += 1
        rid = str(self.request_id)
        self.ws.send(json.dumps({"op": 6, "d": {"requestType": kind, "requestId": rid,
                                                "requestData": data or {}}}))
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.remaining()
            message = json.loads(self.ws.recv())
            if message["op"] == 5:
                self.events.append((time.monotonic(), message["d"]))
            elif message["op"] == 7 and message["d"]["requestId"] == rid:
                status = message["d"]["requestStatus"]
                if not status["result"]:
                    raise StageError(f"{kind} {data}: {status.get('comment', status)}")
                return message["d"].get("responseData", {})
        raise StageError(f"{kind}: no answer in {timeout} s")

    def wait_event(self, kind, test=lambda d: True, timeout=20):
        end = time.monotonic() + timeout
        while True:
            for i, (_, event) in enumerate(self.events):
                if event["eventType"] == kind and test(event.get("eventData", {})):
                    del self.events[: i + 1]
                    return event.get("eventData", {})
            if time.monotonic() > end:
                raise StageError(f"no {kind} event in {timeout} s")
            self.ws.settimeout(max(0.1, end - time.monotonic()))
            try:
                message = json.loads(self.ws.recv())
            except websocket.WebSocketTimeoutException:
                continue
            if message["op"] == 5:
                self.events.append((time.monotonic(), message["d"]))

    # --- the scenes and the switches ----------------------------------------
    def build_scenes(self):
        listed = [t["transitionName"] for t in self.request("GetSceneTransitionList")["transitions"]]
        for name in self.names:
            if readable(name) not in listed:
                raise StageError(f"OBS does not list the transition {readable(name)} (it lists {listed})")
        for scene, picture in (("A", "from.png"), ("B", "to.png")):
            self.request("CreateScene", {"sceneName": scene})
            self.request("CreateInput", {"sceneName": scene, "inputName": f"{scene} picture",
                                         "inputKind": "image_source",
                                         "inputSettings": {"file": str(self.work / picture)}})
            # Each scene's sound: a steady tone of its own, long enough for
            # the whole stage, playing on while its scene is hidden. A media
            # source that starts again whenever its scene is shown (OBS's
            # default), or loops, makes its audio timestamps jump by the time
            # it was away; OBS then logs "Timestamp ... jumped" or "exceeded
            # TS_SMOOTHING_THRESHOLD" and, on a loaded machine, drops its sound
            # for a while, often just as a switch shows the scene.
            tone = self.work / f"tone-{scene}.wav"
            self.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      f"sine=frequency={TONES[scene]}:sample_rate=48000:duration=120",
                      "-af", "volume=0.5", "-ac", "2", str(tone)])
            self.request("CreateInput", {"sceneName": scene, "inputName": f"{scene} tone",
                                         "inputKind": "ffmpeg_source",
                                         "inputSettings": {"local_file": str(tone), "is_local_file": True,
                                                           "restart_on_activate": False}})
        # OBS's Fade once before the recording: its first switch builds its
        # shader on llvmpipe and lags two frames or so.
        self.switch_to("A", CUT)
        self.switch_to("B", REFERENCE)
        self.switch_to("A", CUT)
        time.sleep(1.0)

    def switch_to(self, scene, transition, duration_ms=DURATION_MS, settle=0.3, settings=None):
        self.request("SetCurrentSceneTransition", {"transitionName": transition})
        # OBS's UI thread takes the transition up a moment later; its duration
        # and settings go to whichever transition is current.
        for _ in range(100):
            if self.request("GetCurrentSceneTransition")["transitionName"] == transition:
                break
            time.sleep(0.02)
        else:
            raise StageError(f"OBS did not make {transition} the current transition")
        if transition != CUT:
            self.request("SetCurrentSceneTransitionDuration", {"transitionDuration": duration_ms})
        if transition not in (CUT, REFERENCE):
            self.request("SetCurrentSceneTransitionSettings",
                         {"transitionSettings": {**DEFAULTS, **(settings or {})}, "overlay": False})
        self.events.clear()
        now = datetime.datetime.now()
        self.switched_at = now.hour * 3600 + now.minute * 60 + now.second + now.microsecond / 1e6
        self.request("SetCurrentProgramScene", {"sceneName": scene})
        if transition != CUT:
            self.wait_event("SceneTransitionVideoEnded", timeout=10)
        time.sleep(settle)

    def start_recording(self):
        # OBS 29's lossless output, started again after a recording with
        # lagged frames, may stop at once ("non monotonically increasing
        # dts") or crash in its encoding thread: the stage records once.
        self.events.clear()
        self.request("StartRecord")
        self.wait_event("RecordStateChanged",
                        lambda d: d.get("outputState") == "OBS_WEBSOCKET_OUTPUT_STARTED")
        time.sleep(0.5)
        if not self.request("GetRecordStatus")["outputActive"]:
            raise StageError("the recording stopped by itself (see OBS's log)")

    def stop_recording(self):
        # Stopped after a calm while: OBS 29's output crashed now and then
        # when stopped just after frames had lagged.
        time.sleep(1.5)
        path = self.request("StopRecord")["outputPath"]
        self.wait_event("RecordStateChanged", lambda d: d.get("outputState") == "OBS_WEBSOCKET_OUTPUT_STOPPED")
        return Path(path)

    def record_switch(self, transition, settings):
        """A cut to A, a moment of A, the switch to B, a moment of B; OBS's
        counts of frames rendered and lagged by rendering, from just before
        the switch to just after the transition's end."""
        self.switch_to("A", CUT, settle=0.5)
        before = self.request("GetStats")
        self.switch_to("B", readable(transition), settle=0, settings=settings)
        after = self.request("GetStats")
        self.switch_started = self.switched_at
        time.sleep(0.3)
        lagged = after["renderSkippedFrames"] - before["renderSkippedFrames"]
        return lagged, after["renderTotalFrames"] - before["renderTotalFrames"]

    def reference_switch(self):
        """A switch with OBS's own Fade; the frames it lagged by rendering."""
        lagged, total = self.record_switch(REFERENCE, None)
        print(f"   {REFERENCE} (OBS's own, for reference): OBS rendered {total} frames, "
              f"{lagged} lagged by rendering")
        return lagged, total

    def screenshot_transitions(self):
        """The transitions dock's list opened, as the README shows it."""
        env = self.environment()
        shot = self.work / "obs-transitions.png"
        window = subprocess.run(["xdotool", "search", "--sync", "--limit", "1", "--name", "OBS 29"],
                                env=env, capture_output=True, text=True, timeout=10).stdout.split()
        if not window:
            raise StageError("OBS's main window is not on the display")
        subprocess.run(["xdotool", "windowmove", window[0], "0", "0", "windowsize", window[0],
                        "1600", "900"], env=env, timeout=10, check=True)
        time.sleep(1.0)
        self.request("SetCurrentSceneTransition", {"transitionName": "Push"})
        time.sleep(0.5)
        # The dock's list box, where OBS 29 lays it out in a 1600x900 window.
        subprocess.run(["xdotool", "mousemove", "--window", window[0], "1170", "703", "click", "1"],
                       env=env, timeout=10, check=True)
        time.sleep(1.0)
        # The dock with its list (the README's picture), and the whole screen.
        for out, crop in ((shot, ["-vf", "crop=300:600:1030:280"]), (self.work / "obs-screen.png", [])):
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1920x1080",
                            "-i", self.display, "-frames:v", "1", *crop, str(out)],
                           env=env, check=True, timeout=30)
        subprocess.run(["xdotool", "key", "Escape"], env=env, timeout=10)
        time.sleep(0.5)
        return shot

    def quit_obs(self):
        self.ws.close()
        self.ws = None
        name, process = self.processes.pop()
        self.stop(name, process, grace=30)
        self.obs_log.close()


# --- checking the recordings ------------------------------------------------
PPM_HEADER = re.compile(rb"P6\s+(\d+)\s+(\d+)\s+255\s")


def read_ppm(path):
    data = path.read_bytes()
    header = PPM_HEADER.match(data)
    if not header:
        raise StageError(f"{path} is not an 8-bit binary PPM")
    width, height = int(header.group(1)), int(header.group(2))
    pixels = data[header.end():header.end() + width * height * 3]
    return numpy.frombuffer(pixels, numpy.uint8).reshape(height, width, 3)


FRAME_LINE = re.compile(r"\[erasefx\] (.+?) frame (\d+): t=(\S+) at=(\S+) ease=(\S+) "
                        r"direction=(\S+) renderer=(\S+)")
COST_LINE = re.compile(r"\[erasefx\] (.+?) \((\w+) renderer\): (\d+) frames at (\d+)x(\d+): "
                       r"read-back ([\d.]+) ms, draw ([\d.]+) ms, upload ([\d.]+) ms .*?"
                       r"([\d.]+) ms in all; slowest frame ([\d.]+) ms")


def log_lines(stage):
    logs = sorted((stage.config / "obs-studio" / "logs").glob("*.txt"))
    if not logs:
        raise StageError("OBS wrote no log")
    return logs[-1].read_text(errors="replace").splitlines()


def seconds_of_day(stamp):
    hours, minutes, seconds = stamp.split(":")
    return int(hours) * 3600 + int(minutes) * 60 + float(seconds)


def frame_runs(lines):
    """Each run of a transition's frames, in order: (name, when its first
    frame was drawn in seconds of the day, [(at, ease, direction,
    renderer)...]). OBS's log lines start with the local time."""
    runs = []
    for line in lines:
        match = FRAME_LINE.search(line)
        if not match:
            continue
        name, number = match.group(1), int(match.group(2))
        if number == 0:
            runs.append((name, seconds_of_day(line[:12]), []))
        if not runs or runs[-1][0] != name:
            raise StageError(f"a frame line out of order: {line}")
        runs[-1][2].append((match.group(4), match.group(5), match.group(6), match.group(7)))
    return runs


def recorded_frames(path):
    """The recording's frames as RGB pictures, one at a time."""
    size = WIDTH * HEIGHT * 3
    decoder = subprocess.Popen(["ffmpeg", "-loglevel", "error", "-i", str(path), "-f", "rawvideo",
                                "-pix_fmt", "rgb24", "-"], stdout=subprocess.PIPE)
    try:
        while True:
            data = decoder.stdout.read(size)
            if not data:
                break
            if len(data) != size:
                raise StageError(f"{path.name}: a frame of {len(data)} bytes, not {WIDTH}x{HEIGHT} RGB")
            yield numpy.frombuffer(data, numpy.uint8).reshape(HEIGHT, WIDTH, 3)
    finally:
        decoder.stdout.close()
        if decoder.wait(60) != 0:
            raise StageError(f"ffmpeg could not decode {path.name}")


def check_recording(stage, path, switches, logged, from_picture, to_picture):
    """Walks the recording: for each switch the first scene, each frame the
    plugin drew in order, the second scene, each for one frame or more (a
    frame OBS could not render in time is its last frame again, and OBS
    counts it as lagged). Pictures that follow each other and are the same
    (the first drawn frame is often the first scene) are one step. OBS's
    own Fade before our switches (up to its second scene) and after them
    (from the cut back to the first) is OBS's drawing, not checked. Returns,
    per switch, the frames of A, the drawn frames, the repeats, the frames
    of B."""
    first, second = read_ppm_png(stage, from_picture), read_ppm_png(stage, to_picture)
    cache = {}

    def expected(switch, index):
        if (switch, index) not in cache:
            at, ease, direction, renderer = logged[switch][index]
            out = stage.work / "expected.ppm"
            pictures = (from_picture, to_picture) if direction == "forward" else (to_picture, from_picture)
            stage.run([str(stage.erasefx), "render", switches[switch][0], "--from", str(pictures[0]),
                       "--to", str(pictures[1]), "--at", at, "--ease", ease,
                       "--format", "rgb" if renderer == "packed" else "yuv", "-o", str(out)],
                      stdout=subprocess.DEVNULL)
            cache[(switch, index)] = read_ppm(out)
        return cache[(switch, index)]

    steps = []  # (picture, switch, what: "A", drawn index, "B")
    for switch, frames in enumerate(logged):
        for picture, what in ([(first, "A")] + [(expected(switch, i), i) for i in range(len(frames))]
                              + [(second, "B")]):
            if not steps or not numpy.array_equal(steps[-1][0], picture):
                steps.append((picture, switch, what))
            elif what in ("A", "B") and steps[-1][1] == switch:
                steps[-1] = (picture, switch, what)  # a drawn frame that is the scene itself

    def name(step):
        picture, switch, what = steps[step]
        scene = {"A": "the first scene", "B": "the second scene"}
        return f"{scene.get(what, f'drawn frame {what}')} of switch {switch + 1}"

    step, shown = 0, [0] * len(steps)
    phase = "reference"  # then "reference ends" on its second scene, "ours", "tail"
    for number, frame in enumerate(recorded_frames(path)):
        if phase == "reference" and numpy.array_equal(frame, second):
            phase = "reference ends"
        elif phase == "reference ends" and not numpy.array_equal(frame, second):
            phase = "ours"
        elif (phase == "ours" and step == len(steps) - 1 and numpy.array_equal(frame, first)
              and not numpy.array_equal(frame, steps[step][0])):
            phase = "tail"
        if phase != "ours":
            continue  # the frames are read to the end all the same
        if not numpy.array_equal(frame, steps[step][0]):
            if step + 1 < len(steps) and numpy.array_equal(frame, steps[step + 1][0]):
                step += 1
            else:
                ahead = min(step + 1, len(steps) - 1)
                raise frame_mismatch(frame, steps[ahead][0],
                                     f"{path.name}: recorded frame {number} is neither "
                                     f"{name(step)} nor {name(ahead)}")
        shown[step] += 1
    if phase == "reference":
        raise StageError(f"{path.name}: the recording never shows the second scene")
    if step != len(steps) - 1:
        raise StageError(f"{path.name}: the recording ends at {name(step)}")
    summary = []
    for switch, frames in enumerate(logged):
        counts = [(what, count) for (_, s, what), count in zip(steps, shown) if s == switch]
        before = sum(c for what, c in counts if what == "A")
        after = sum(c for what, c in counts if what == "B")
        drawn = [c for what, c in counts if what not in ("A", "B")]
        summary.append((before, len(frames), sum(drawn) - len(drawn), after))
    return summary


def held(mask, least):
    """The (start, end) of every run of at least `least` windows in which
    `mask` holds."""
    runs, start = [], None
    for i, value in enumerate(list(mask) + [False]):
        if value and start is None:
            start = i
        elif not value and start is not None:
            if i - start >= least:
                runs.append((start, i))
            start = None
    return runs


# When OBS's rendering lags, the first scene's sound comes back for two or
# three windows just after a cross-fade ends (OBS's own Fade does the same,
# on two cores at every switch): up to this many windows of it.
FADE_TAIL = 4


def check_sound(path, fades_expected):
    """The scenes' tones in the recording, a frame's time at a time: at
    every switch (OBS's Fade and ours alike) the first scene's tone
    cross-fades linearly into the second's over the transition's second,
    the two amplitudes adding up to one tone's; the cuts back are abrupt.
    Returns each cross-fade's length, how far the sum strayed from one and
    the windows of the first tone's tail after it."""
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", str(path), "-f", "f32le", "-ac", "1",
                          "-ar", "48000", "-"], check=True, capture_output=True, timeout=60).stdout
    samples = numpy.frombuffer(raw, numpy.float32)
    size = 48000 // FPS
    times = numpy.arange(size) / 48000
    waves = [numpy.exp(-2j * numpy.pi * TONES[scene] * times) for scene in ("A", "B")]
    levels = numpy.array([[2 * abs(numpy.dot(samples[i:i + size], wave)) / size for wave in waves]
                          for i in range(0, len(samples) - size, size)])
    if len(levels) < 10:
        raise StageError(f"{path.name}: no sound recorded")
    full = levels[:5, 0].mean()
    a, b = levels[:, 0] / full, levels[:, 1] / full
    # The first scene is shown, alone, for half a second before every
    # switch, the second for a third of a second after it.
    only_a = held((a > 0.9) & (b < 0.1), 10)
    only_b = held((b > 0.9) & (a < 0.1), 5)
    fades = []
    for alone, fade_start in only_a:
        number = len(fades) + 1
        after = [run for run in only_b if run[0] > fade_start]
        if not after:
            raise StageError(f"{path.name}: the sound of switch {number} never reaches the second tone alone")
        b_alone, b_end = after[0]
        while fade_start > alone and b[fade_start - 1] > 0.05:
            fade_start -= 1  # the second tone's first windows
        # The fade ends where the first tone has faded out; inside it (its
        # first and last windows hold a part of it) the first tone falls on
        # a straight line and the two add up to one, in nine windows of ten.
        fade_end = next(i for i in range(fade_start, b_end) if a[i] < 0.05)
        seconds = (fade_end - fade_start) / FPS
        tail = int(numpy.sum(a[fade_end:b_alone] > 0.05))
        inside = numpy.arange(fade_start + 2, fade_end - 1)
        if len(inside) < 10:
            raise StageError(f"{path.name}: the sound of switch {number} goes from the first tone to the "
                             f"second in {seconds:.2f} s, not over the transition's 1 s")
        line = numpy.polyval(numpy.polyfit(inside, a[inside], 1), inside)
        worst = float(numpy.percentile(numpy.abs(a + b - 1)[inside], 90))
        bent = float(numpy.percentile(numpy.abs(a[inside] - line), 90))
        if not (0.8 <= seconds <= 1.2) or worst > 0.05 or bent > 0.05 or tail > FADE_TAIL:
            raise StageError(f"{path.name}: the sound of switch {number} cross-fades over {seconds:.2f} s, "
                             f"the tones adding up to one within {worst:.2f} and the first falling within "
                             f"{bent:.2f} of a line (in nine windows of ten), the first tone back for "
                             f"{tail} windows after it: not a linear fade over the transition's 1 s")
        fades.append((seconds, worst, tail))
    if len(fades) != fades_expected:
        raise StageError(f"{path.name}: the sound has {len(fades)} switches from the first tone to the "
                         f"second, not {fades_expected}")
    return fades


def read_ppm_png(stage, picture):
    """A picture as the RGB bytes the command reads from it."""
    out = stage.work / (picture.stem + ".ppm")
    if not out.exists():
        stage.run(["ffmpeg", "-loglevel", "error", "-y", "-i", str(picture), "-pix_fmt", "rgb24", str(out)])
    return read_ppm(out)


def check_installed(stage):
    """OBS with the package's module alone: it lists Push and draws with it."""
    stage.prepare()
    stage.start_display()
    stage.start_obs()
    listed = [t["transitionName"] for t in stage.request("GetSceneTransitionList")["transitions"]]
    if "Push" not in listed:
        raise StageError(f"OBS does not list Push from the system's module (it lists {listed})")
    for scene in ("A", "B"):
        stage.request("CreateScene", {"sceneName": scene})
        stage.request("CreateInput", {"sceneName": scene, "inputName": f"{scene} colour",
                                      "inputKind": "color_source_v3",
                                      "inputSettings": {"color": 0xFF0000FF if scene == "A" else 0xFFFF0000}})
    stage.switch_to("A", CUT)
    stage.switch_to("B", "Push")
    stage.quit_obs()
    lines = log_lines(stage)
    # The module in OBS's system folder finds the plug-in two folders up
    # (OBS names that folder "/usr//lib/...").
    loaded = [line for line in lines
              if (m := re.search(r"\[erasefx\] 16 transitions of (\S+)", line))
              and "/obs-plugins/" in m.group(1) and os.path.normpath(m.group(1)) == "/usr/lib/liberasefx.so"]
    drawn = [m for m in map(COST_LINE.search, lines) if m and m.group(1) == "Push"]
    if not loaded or not drawn:
        raise StageError("OBS's log does not show the system's module loaded and drawing Push")
    print(f"   {loaded[0].split('] ', 1)[1]}")
    print(f"   Push drew {drawn[0].group(3)} frames at {drawn[0].group(4)}x{drawn[0].group(5)}")


def run_stage(stage, started):
    """The whole stage on one OBS; raises StageError, or obs-websocket's
    error when OBS itself died."""
    stage.prepare()
    stage.start_display()
    stage.start_obs()
    version = stage.request("GetVersion")
    print(f"== obs {version['obsVersion']}, obs-websocket {version['obsWebSocketVersion']} "
          f"on {stage.display}, port {stage.port} (loopback client)")
    stage.build_scenes()
    shot = stage.screenshot_transitions()
    # (record name, what, settings, (lagged, rendered), attempt, when it was asked for)
    switches = []
    stage.start_recording()
    references = [stage.reference_switch()]
    for name, settings in CHECKED:
        # The machine may be shared: a switch that did not keep up with the
        # first Fade is made again, up to ATTEMPTS times; every switch is
        # checked, and each is judged by both Fades at the end.
        for attempt in range(ATTEMPTS):
            lagged, total = stage.record_switch(name, settings)
            run = stage.switch_started
            what = readable(name) + (f" {settings}" if settings else "")
            print(f"   {what}: OBS rendered {total} frames, {lagged} lagged by rendering")
            switches.append((name, what, settings, (lagged, total), attempt, run))
            if keeps_up(lagged, total, references):
                break
    references.append(stage.reference_switch())
    recording = stage.stop_recording()
    # The plugin's own cost per frame at 1920x1080, every transition.
    # (the output is still winding down for a moment after it stopped)
    for wait in range(50):
        try:
            stage.request("SetVideoSettings", {"baseWidth": BENCH_WIDTH, "baseHeight": BENCH_HEIGHT,
                                               "outputWidth": BENCH_WIDTH, "outputHeight": BENCH_HEIGHT})
            break
        except StageError:
            if wait == 49:
                raise
            time.sleep(0.1)
    for scene_item in ("A", "B"):
        item = stage.request("GetSceneItemId", {"sceneName": scene_item,
                                                "sourceName": f"{scene_item} picture"})["sceneItemId"]
        stage.request("SetSceneItemTransform", {"sceneName": scene_item, "sceneItemId": item,
                                                "sceneItemTransform": {"scaleX": 1.5, "scaleY": 1.5}})
    for name in stage.names:
        stage.switch_to("A", CUT)
        stage.switch_to("B", readable(name), BENCH_DURATION_MS)
    stage.quit_obs()
    lines = log_lines(stage)
    shutil.copy(sorted((stage.config / "obs-studio" / "logs").glob("*.txt"))[-1], stage.work / "obs-log.txt")
    runs = frame_runs(lines)
    logged = []
    for name, what, settings, lagged, attempt, asked_at in switches:
        # The switch's run is the first of its transition after it was
        # asked for (choosing a transition may draw a stray frame of it
        # at progress 0 first: the scene shown).
        after = [frames for run_name, start, frames in runs
                 if run_name == readable(name) and start >= asked_at - 0.01]
        if not after:
            raise StageError(f"the plugin logged no frames of {what}")
        asked = {**DEFAULTS, **settings}
        drew = {dict(zip(("ease", "direction", "renderer"), frame[1:])) == asked
                for frame in after[0]}
        if drew != {True}:
            raise StageError(f"{what}: the plugin drew with other settings than {asked}")
        logged.append(after[0])
    shown = check_recording(stage, recording, switches, logged,
                            stage.work / "from.png", stage.work / "to.png")
    # The sound of every switch, OBS's Fade before and after ours included.
    fades = check_sound(recording, len(switches) + 2)
    for (name, what, *_), (before, drawn, repeats, after), fade in zip(switches, shown, fades[1:-1]):
        tail = f", the first tone back for {fade[2]} windows after it" if fade[2] else ""
        print(f"   {what}: {before} frames of A, {drawn} drawn frames equal to "
              f"`erasefx render --at` ({repeats} more frames alike), {after} frames of B; "
              f"the tones cross-fade over {fade[0]:.2f} s, adding up to one within {fade[1]:.2f}{tail}")
    for name, settings in CHECKED:
        made = [counts for n, _, s, counts, *_ in switches if (n, s) == (name, settings)]
        if not any(keeps_up(*counts, references) for counts in made):
            what = readable(name) + (f" {settings}" if settings else "")
            fade = " and ".join(f"{lagged} of {total}" for lagged, total in references)
            raise StageError(f"{what}: OBS lagged {', '.join(f'{l} of {t}' for l, t in made)} frames "
                             f"by rendering during the transition, and {fade} with its own {REFERENCE}")
    print(f"   the plugin's cost per frame at {BENCH_WIDTH}x{BENCH_HEIGHT} (llvmpipe; ms: read-back, draw, upload = all, slowest):")
    costs = [COST_LINE.search(line) for line in lines]
    big = [m for m in costs if m and m.group(4) == str(BENCH_WIDTH)]
    for m in big:
        print(f"     {m.group(1):15} {m.group(6):>6} {m.group(7):>6} {m.group(8):>6} = {m.group(9):>6}, {m.group(10)}")
    if len(big) != len(stage.names):
        raise StageError(f"the plugin logged the cost of {len(big)} transitions at "
                         f"{BENCH_WIDTH}x{BENCH_HEIGHT}, not {len(stage.names)}")
    print(f"== obs stage passed in {time.monotonic() - started:.0f} s; screenshot {shot}")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: obs_stage.py BUILD WORK | obs_stage.py --installed WORK")
    if sys.argv[1] == "--installed":
        stage = Stage(None, sys.argv[2])
        try:
            check_installed(stage)
        except (StageError, subprocess.CalledProcessError, subprocess.TimeoutExpired, OSError) as error:
            print(f"obs-test: {error}", file=sys.stderr)
            print(f"obs-test: OBS's log and output are in {stage.work}", file=sys.stderr)
            sys.exit(1)
        finally:
            stage.stop_all()
        return
    # OBS 29 now and then crashes in its lossless output's thread when a
    # recording with many lagged frames stops (a loaded machine): the stage
    # runs once more on a fresh OBS then. So it does after a near miss
    # (NearMiss), which must not come again.
    started = time.monotonic()
    for session in range(2):
        stage = Stage(sys.argv[1], sys.argv[2])
        try:
            run_stage(stage, started)
            return
        except websocket.WebSocketException as error:
            crashed = stage.obs.poll() is not None if getattr(stage, "obs", None) else False
            if not crashed or session == 1:
                print(f"obs-test: obs-websocket: {error}", file=sys.stderr)
                sys.exit(1)
            print(f"   (OBS ended by itself, {stage.obs.returncode}: see the kernel's log; "
                  f"once more on a fresh OBS)")
        except NearMiss as error:
            if session == 1:
                print(f"obs-test: {error}, again on a fresh OBS", file=sys.stderr)
                sys.exit(1)
            print(f"   ({error}; once more on a fresh OBS)")
        except (StageError, subprocess.CalledProcessError, subprocess.TimeoutExpired, OSError) as error:
            print(f"obs-test: {error}", file=sys.stderr)
            print(f"obs-test: OBS's log and output are in {stage.work}", file=sys.stderr)
            sys.exit(1)
        finally:
            stage.stop_all()


if __name__ == "__main__":
    main()
