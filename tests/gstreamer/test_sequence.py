"""Two real clips one after the other in sequence mode, their sound
cross-faded by erasefxaudio, and the elements' refusals, with clips made by
ffmpeg: a.mov (H.264 at 25 fps, 320x180, PCM sound), b.mkv (VP8 at 30 fps,
240x136, FLAC) and c.mov (MPEG-4 Part 2 at 30 fps, 240x136, PCM), all with
48 kHz stereo sound, brought to 320x180 at 25 fps by the branch before the
element as the README does.

Seeks run in GObject-introspection programs beside this file
(seek_program.py, refusal_program.py, live_program.py), each run by this
interpreter. Straight play and seeks are compared where each clip's own
time falls on one of its frames at both its rate and the output's (B's own
time a multiple of 0.2 s): after a seek elsewhere, videorate upstream of
the element picks its first frame otherwise than in straight play, element
or not. The seeks use c.mov: in GStreamer 1.22, Matroska answers an
accurate seek with FLAC from the next FLAC frame on, with PCM from about
50 ms early, and with VP8 at 30 fps sometimes with the frame before, each
on its own without the element."""

import json
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import numpy
import pytest

HERE = Path(__file__).resolve().parent
TIMEOUT = 300
MS = 1_000_000
SECOND = 1_000_000_000

if shutil.which("gst-launch-1.0") is None:
    if os.environ.get("CI"):
        pytest.fail("GStreamer's tools are not installed (gstreamer1.0-tools)", pytrace=False)
    pytest.skip("GStreamer's tools are not installed", allow_module_level=True)

try:
    import gi  # noqa: F401  (the programs below need it in this interpreter)
except ImportError:
    if os.environ.get("CI"):
        pytest.fail("GObject introspection is not installed (python3-gi)", pytrace=False)
    pytest.skip("GObject introspection is not installed (python3-gi)", allow_module_level=True)


def run(*args, check=True, timeout=TIMEOUT, cwd=None):
    result = subprocess.run([*map(str, args)], capture_output=True, text=True, timeout=timeout,
                            stdin=subprocess.DEVNULL, cwd=cwd)
    if check:
        assert result.returncode == 0, f"{' '.join(map(str, args))}:\n{result.stdout}\n{result.stderr}"
    return result


def program(name, *args, timeout=TIMEOUT):
    return json.loads(run(sys.executable, HERE / name, *args, timeout=timeout).stdout)


@pytest.fixture(scope="module")
def clips(tmp_path_factory):
    folder = tmp_path_factory.mktemp("clips")
    for name, video, size, rate, seconds, tone, codec in [
            ("a.mov", "testsrc", "320x180", 25, 6, 440, ["-c:v", "libx264", "-g", "25"]),
            ("b.mkv", "testsrc2", "240x136", 30, 4, 660, ["-c:v", "libvpx", "-g", "30",
                                                          "-c:a", "flac"]),
            ("c.mov", "testsrc2", "240x136", 30, 4, 660, ["-c:v", "mpeg4", "-q:v", "4",
                                                          "-g", "30"]),
            ("d.mov", "testsrc2", "320x180", 25, 4, 660, ["-c:v", "mpeg4", "-q:v", "4",
                                                          "-g", "25"])]:
        run("ffmpeg", "-v", "error", "-y",
            "-f", "lavfi", "-i", f"{video}=size={size}:rate={rate}:duration={seconds}",
            "-f", "lavfi", "-i", f"sine=frequency={tone}:sample_rate=48000:duration={seconds}",
            "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", *codec, "-ac", "2", folder / name)
    return folder


# ---- seeks in sequence mode ------------------------------------------------

def test_seeks_anywhere_give_the_frames_of_straight_play(clips):
    """A for 3 s, DoorWay over 2 s into B's start, then the rest of B: before,
    at the start of, inside, at the end of and after the transition, and
    after A has ended, the frames after a flushing accurate seek are straight
    play's, byte for byte, and straight play shows each clip at its own time."""
    seeks = [0, 1480 * MS, 3 * SECOND, 3600 * MS, 4 * SECOND, 4800 * MS, 5 * SECOND,
             6200 * MS, 6800 * MS]
    report = program("seek_program.py", clips / "a.mov", clips / "c.mov", 3 * SECOND,
                     2 * SECOND, 10, *seeks)
    straight = report["straight"]
    assert len(straight) == 3 * 25 + 4 * 25 and straight[0] == 0
    assert report["misplaced"] == []
    for seek in seeks:
        taken = report["seeks"][str(seek)]
        expected = min(10, (7 * SECOND - seek) // (40 * MS))
        assert taken["times"][:1] == [seek] and len(taken["times"]) == expected, seek
        assert taken["differ"] == [], seek


def test_sound_seeks_give_the_samples_of_straight_play(clips):
    """The cross-fade over A's last second: seeks before, at the start of,
    inside (one on no millisecond), at A's end and after it give straight
    play's samples from the sample of the seek on."""
    seeks = [0, 2500 * MS, 5 * SECOND, 5500 * MS, 5_999_979_167, 6 * SECOND, 7 * SECOND,
             8500 * MS]
    report = program("seek_program.py", "--sound", clips / "a.mov", clips / "c.mov",
                     5 * SECOND, SECOND, 24000, *seeks)
    assert report["straight"] == {"first": 0, "samples": 9 * 48000}
    for seek in seeks:
        taken = report["seeks"][str(seek)]
        assert taken["first"] == round(seek * 48000 / SECOND), seek
        assert taken["samples"] == 24000 and taken["differ"] == 0, seek


# ---- the picture and the sound against the command's splice ---------------

def y4m_frames(path, size):
    """Each frame's `size` bytes of a y4m clip."""
    data = path.read_bytes()
    at = data.index(b"\n") + 1
    frames = []
    while at < len(data):
        assert data.startswith(b"FRAME", at)
        at = data.index(b"\n", at) + 1
        frames.append(data[at:at + size])
        at += size
    return frames


@pytest.mark.parametrize("transition, overlap, start, ease", [
    ("doorway", "1s", 5 * SECOND, "linear"),
    ("crosszoom", "30f", 4800 * MS, "in-out-sine"),
])
def test_the_picture_is_the_splices_frame_for_frame(clips, tmp_path, transition, overlap,
                                                    start, ease):
    """a.mov (H.264) then d.mov (MPEG-4), both 320x180 at 25 fps: the
    element in sequence mode draws every frame of `erasefx splice`, the
    junction's too, byte for byte."""
    spliced = tmp_path / "splice.y4m"
    run(os.environ["ERASEFX_COMMAND"], "splice", clips / "a.mov", clips / "d.mov",
        "--transition", transition, "--overlap", overlap, "--ease", ease, "-o", spliced)
    out = tmp_path / "mix.i420"
    run("gst-launch-1.0", "-q", "erasefx", "name=mix", f"transition={transition}",
        "sequence=true", f"start={start}", f"duration={6 * SECOND - start}", f"ease={ease}",
        "!", "video/x-raw,format=I420", "!", "filesink", f"location={out}",
        "filesrc", f"location={clips / 'a.mov'}", "!", "decodebin", "!", "videoconvert", "!",
        "mix.sink_0",
        "filesrc", f"location={clips / 'd.mov'}", "!", "decodebin", "!", "videoconvert", "!",
        "mix.sink_1")
    size = 320 * 180 * 3 // 2
    expected = y4m_frames(spliced, size)
    drawn = out.read_bytes()
    assert len(drawn) == len(expected) * size and len(expected) == (6 + 4) * 25 - (
        6 * SECOND - start) * 25 // SECOND
    differ = [i for i, frame in enumerate(expected) if drawn[i * size:(i + 1) * size] != frame]
    assert differ == []


def sound_of(path):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-map", "0:a", "-f", "s16le",
                          "-"], capture_output=True, check=True, timeout=TIMEOUT).stdout
    return numpy.frombuffer(raw, numpy.int16)


@pytest.mark.parametrize("first, second, start", [
    ("a.mov", "b.mkv", 5 * SECOND),   # A's last second of 6
    ("b.mkv", "a.mov", 3 * SECOND),   # B's last second of 4
])
def test_the_sound_is_the_splices_sample_for_sample(clips, tmp_path, first, second, start):
    """`erasefx splice` (sound through ffmpeg's acrossfade, written as PCM)
    and gst-launch with erasefxaudio give the same samples, every one: sample
    for sample, not within one LSB. (The splice's sound runs 16 samples of
    silence past its pictures' end.)"""
    spliced = tmp_path / "splice.mkv"
    run(os.environ["ERASEFX_COMMAND"], "splice", clips / first, clips / second, "--fit", "--fps",
        "--transition", "Erase", "--overlap", "1s", "--ffmpeg-output-args", "-c:a pcm_s16le",
        "-o", spliced)
    out = tmp_path / "fade.raw"
    run("gst-launch-1.0", "-q", "erasefxaudio", "name=fade", "sequence=true", f"start={start}",
        f"duration={SECOND}", "!", "filesink", f"location={out}",
        "filesrc", f"location={clips / first}", "!", "decodebin", "!", "audioconvert", "!",
        "fade.sink_0",
        "filesrc", f"location={clips / second}", "!", "decodebin", "!", "audioconvert", "!",
        "fade.sink_1")
    expected = sound_of(spliced)
    drawn = numpy.fromfile(out, numpy.int16)
    assert len(drawn) == 2 * 48000 * (6 + 4 - 1)  # stereo, both clips less the overlap
    numpy.testing.assert_array_equal(drawn, expected[:len(drawn)])
    assert len(expected) - len(drawn) <= 2 * 48000 // 25 and not expected[len(drawn):].any()
    # The fade is there: mid-fade samples are neither clip's alone.
    middle = 2 * (start // SECOND * 48000 + 24000)
    assert not numpy.array_equal(drawn[middle:middle + 200], numpy.zeros(200, numpy.int16))


# ---- refusals ----------------------------------------------------------------

def test_settings_changed_while_playing_are_refused_not_fatal():
    report = program("refusal_program.py", 50)
    assert report["frames"] == 50 and report["errors"] == []
    unknown, *others = report["warnings"]
    assert unknown.startswith('unknown transition "nothing" (one of Erase, ')
    assert unknown.endswith("; transition stays push")
    assert others == [
        "renderer packed cannot change while the pipeline runs (set it before it starts); "
        "renderer stays auto",
        "sequence true cannot change while the pipeline runs (set it before it starts); "
        "sequence stays false",
        "progress 1.5 is out of range: 0 to 1; progress stays 0",
        "duration 1152921504606846976 ns is out of range: 0 to 9007199254740992 ns (104 days); "
        "duration stays 1000000000 ns",
    ]
    assert report["readback"] == [["transition", "push"], ["transition", "doorway"],
                                  ["renderer", "auto"], ["sequence", False], ["progress", 0.0],
                                  ["duration", SECOND], ["start", 40 * MS]]


def test_start_is_fixed_while_a_sequence_plays():
    """In sequence mode `start` also places sink_1: while it plays a new
    start is refused, and `duration` still changes."""
    report = program("refusal_program.py", 50, "sequence=true",
                     json.dumps([["start", 40 * MS], ["duration", 2 * SECOND]]))
    assert report["frames"] == 50 and report["errors"] == []
    assert report["warnings"] == [
        "start 40000000 ns cannot change while a sequence plays (set it before it starts, or "
        "turn sequence off); start stays 0 ns"]
    assert report["readback"] == [["start", 0], ["duration", 2 * SECOND]]


def pattern(frames, element_pad):
    return ["videotestsrc", f"num-buffers={frames}", "!",
            "video/x-raw,format=I420,width=64,height=48,framerate=25/1", "!", element_pad]


@pytest.mark.parametrize("setting, message", [
    ("duration=-1", "duration 18446744073709551615 ns is out of range: 0 to 9007199254740992 ns"),
    ("start=9007199254740993", "start 9007199254740993 ns is out of range"),
    ("progress=1.5", "progress 1.5 is out of range: 0 to 1"),
    ("progress=-0.25", "progress -0.25 is out of range: 0 to 1"),
])
def test_a_value_out_of_range_stops_the_start_with_the_range(setting, message):
    result = run("gst-launch-1.0", "-q", "erasefx", "name=mix", setting, "!", "fakesink",
                 *pattern(1, "mix.sink_0"), *pattern(1, "mix.sink_1"), check=False)
    assert result.returncode != 0
    assert message in result.stdout + result.stderr


@pytest.mark.parametrize("element, sink, pads, message", [
    ("erasefx", "fakesink", ["mix.sink_0", "mix.sink_1", "mix.sink_2"],
     "there is no input sink_2: the inputs are sink_0 and sink_1"),
    ("erasefx", "fakesink", ["mix.", "mix.", "mix."],
     "both inputs, sink_0 and sink_1, are taken: there is no third"),
    ("erasefxaudio", "fakesink", ["mix.", "mix.", "mix."],
     "both inputs, sink_0 and sink_1, are taken: there is no third"),
])
def test_a_third_input_is_refused_saying_so(element, sink, pads, message):
    source = (["audiotestsrc", "num-buffers=1", "!"] if element == "erasefxaudio"
              else ["videotestsrc", "num-buffers=1", "!"])
    args = [element, "name=mix", "!", sink]
    for pad in pads:
        args += [*source, pad]
    result = run("gst-launch-1.0", "-q", *args, check=False)
    assert result.returncode != 0
    assert message in result.stderr


def test_a_missing_input_is_named_once():
    result = run("gst-launch-1.0", "erasefx", "name=mix", "!", "fakesink",
                 *pattern(10, "mix.sink_0"))
    output = result.stdout + result.stderr
    assert output.count("sink_1 has no frame at 0:00:00.000000000 (drawn as black)") == 1
    assert output.count("has no frame") == 1


def project_version():
    cache = Path(os.environ["ERASEFX_BUILD_DIR"]) / "CMakeCache.txt"
    return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache.read_text(), re.M).group(1)


def test_the_plugin_names_its_version_licence_and_package_and_the_pad_properties_that_apply():
    for element in ("erasefx", "erasefxaudio"):
        details = run("gst-inspect-1.0", element).stdout
        version = project_version()
        assert re.search(rf"^  Version\s+{re.escape(version)}$", details, re.M)
        assert re.search(r"^  License\s+Proprietary$", details, re.M)
        assert re.search(rf"^  Binary package\s+erasefx {re.escape(version)}$", details, re.M)
        description = re.search(r"^  Description\s+(.*)$", details, re.M).group(1)
        assert "Pad properties: offset moves an input (not sink_1 in sequence mode)" in description
        assert "sink_0 and sink_1" in description
    assert "zorder and emit-signals are not used" in run("gst-inspect-1.0", "erasefx").stdout


# ---- live --------------------------------------------------------------------

def test_a_live_run_holds_its_buffer_count_with_flat_memory():
    """Live 720p30 picture and 48 kHz sound for 60 s (20 s under CI, to keep
    its run short): every buffer arrives, and the memory of the second half
    stays within 1 MB of the first half's."""
    seconds = 20 if os.environ.get("CI") else 60
    report = program("live_program.py", seconds, timeout=seconds + 60)
    frames = report["position"] * 30 // SECOND
    assert abs(report["video"] - frames) <= 2, report["video"]
    assert abs(report["audio"] - report["position"] // (10 * MS)) <= 2, report["audio"]
    memory = report["memory_kb"]
    half = len(memory) // 2
    assert max(memory[half:]) - memory[half] < 1024, memory
