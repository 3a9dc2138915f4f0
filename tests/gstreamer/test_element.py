"""The element erasefx in gst-launch-1.0 pipelines, run headless. Its frames
must be the erasefx command's at the same fraction, byte for byte: the
first input before `start`, the transition over `duration`, the second
input after it. Inputs that do not agree fail with both values named, real
clips play one after the other, and the installed plugin works from its
prefix alone."""

import os
import re
import shutil
import subprocess

import numpy
import pytest

from media import read_ppm, read_y4m, records, run_command, write_ppm, write_y4m

FRAME_NS = 40_000_000  # 25 frames per second
TIMEOUT = 120          # seconds for any one GStreamer run


if shutil.which("gst-launch-1.0") is None or shutil.which("gst-inspect-1.0") is None:
    if os.environ.get("CI"):
        pytest.fail("GStreamer's tools are not installed (gstreamer1.0-tools)", pytrace=False)
    pytest.skip("GStreamer's tools are not installed (gstreamer1.0-tools)", allow_module_level=True)


def run(tool, *args, env=None, check=True, cwd=None):
    result = subprocess.run([tool, *map(str, args)], capture_output=True, text=True,
                            env=env or os.environ.copy(), stdin=subprocess.DEVNULL,
                            timeout=TIMEOUT, cwd=cwd)
    if check:
        assert result.returncode == 0, f"{tool} {' '.join(map(str, args))}:\n{result.stdout}\n{result.stderr}"
    return result


def launch(*args, **kwargs):
    return run("gst-launch-1.0", "-q", *args, **kwargs)


def caps(pixel_format, width, height, rate="25/1"):
    return f"video/x-raw,format={pixel_format},width={width},height={height},framerate={rate}"


def pattern(name, frames, caps_text):
    return ["videotestsrc", f"pattern={name}", f"num-buffers={frames}", "!", caps_text]


# ---- raw frames as GStreamer lays them out ---------------------------------

def round_up(value, step):
    return (value + step - 1) // step * step


def i420_layout(width, height):
    """(stride, rows, used bytes per row) of each plane, and the frame size:
    GStreamer's default I420 layout, every stride a multiple of 4."""
    cw, ch = (width + 1) // 2, (height + 1) // 2
    strides = [round_up(width, 4), round_up(cw, 4), round_up(cw, 4)]
    planes = [(strides[0], height, width), (strides[1], ch, cw), (strides[2], ch, cw)]
    size = strides[0] * round_up(height, 2) + (strides[1] + strides[2]) * ch
    return planes, size


def read_i420(path, width, height):
    """Every frame of a raw I420 file as (Y, U, V) planes."""
    planes, size = i420_layout(width, height)
    data = numpy.fromfile(path, numpy.uint8)
    assert len(data) % size == 0
    frames = []
    for start in range(0, len(data), size):
        at, frame = start, []
        for index, (stride, rows, used) in enumerate(planes):
            plane = data[at:at + stride * rows].reshape(rows, stride)[:, :used]
            frame.append(plane)
            at += stride * (round_up(height, 2) if index == 0 else rows)
        frames.append(tuple(frame))
    return frames


def read_packed(path, width, height):
    return numpy.fromfile(path, numpy.uint8).reshape(-1, height, width, 4)


def dump(source, path):
    launch(*source, "!", "filesink", f"location={path}")


def dump_to(tmp_path, file_name, source):
    path = tmp_path / file_name
    dump(source, path)
    return path


# ---- the command's frames --------------------------------------------------

def planar_reference(tmp_path, name, first, second, t, ease="linear"):
    write_y4m(tmp_path / "a.y4m", first)
    write_y4m(tmp_path / "b.y4m", second)
    out = tmp_path / "reference.y4m"
    run_command("render", name, "--from", tmp_path / "a.y4m", "--to", tmp_path / "b.y4m",
                "--at", t, "--ease", ease, "-o", out)
    return read_y4m(out)


def packed_reference(tmp_path, name, first, second, t):
    """The command's packed frame from two BGRA pictures, as B, G, R."""
    write_ppm(tmp_path / "a.ppm", first[..., 2::-1])
    write_ppm(tmp_path / "b.ppm", second[..., 2::-1])
    out = tmp_path / "reference.ppm"
    run_command("render", name, "--from", tmp_path / "a.ppm", "--to", tmp_path / "b.ppm",
                "--at", t, "--format", "rgb", "-o", out)
    return read_ppm(out)[..., ::-1]


def assert_planes_equal(frame, reference):
    for plane, expected in zip(frame, reference):
        numpy.testing.assert_array_equal(plane, expected)


# ---- what gst-inspect shows ------------------------------------------------

def test_inspect_describes_every_property_and_lists_the_sixteen_names():
    details = run("gst-inspect-1.0", "erasefx").stdout
    for record in records():
        assert f"{record['index']} {record['name']}" in details
    for prop in ("transition", "start", "duration", "progress", "ease", "renderer"):
        assert re.search(rf"^  {prop}\s+: \S", details, re.M), prop
    progress = details[details.index("  progress "):]
    assert "controllable" in progress.split("\n")[1]
    for ease in ("linear", "in-out-sine", "out-cubic"):
        assert f"): {ease} " in details
    assert re.search(r"format: \{ \(string\)BGRA, \(string\)BGRx, \(string\)RGBA \}", details)
    assert "(string)I420" in details


# ---- frames over a timeline ------------------------------------------------

# start 40 ms, duration 160 ms: frame 0 is the first input, frames 1 to 4
# are the transition at 0, 0.25, 0.5 and 0.75, frames 5 and 6 the second.
TIMELINE = ["start=40000000", "duration=160000000"]
TIMELINE_FRACTIONS = [None, 0, 0.25, 0.5, 0.75, None, None]
ALL_NAMES = [r["name"] for r in records()] if os.environ.get("ERASEFX_COMMAND") else []


@pytest.mark.parametrize("name", ALL_NAMES)
def test_i420_frames_over_the_timeline_equal_the_commands_planar_frames(tmp_path, name):
    width, height, frames = 160, 120, len(TIMELINE_FRACTIONS)
    source_caps = caps("I420", width, height)
    first = read_i420(dump_to(tmp_path, "a.i420", pattern("smpte-rp-219", 1, source_caps)), width, height)[0]
    second = read_i420(dump_to(tmp_path, "b.i420", pattern("pinwheel", 1, source_caps)), width, height)[0]
    out = tmp_path / "out.i420"
    launch("erasefx", "name=mix", f"transition={name}", *TIMELINE, "!", "filesink", f"location={out}",
           *pattern("smpte-rp-219", frames, source_caps), "!", "mix.sink_0",
           *pattern("pinwheel", frames, source_caps), "!", "mix.sink_1")
    drawn = read_i420(out, width, height)
    assert len(drawn) == frames
    assert_planes_equal(drawn[0], first)
    for frame, t in zip(drawn[1:5], TIMELINE_FRACTIONS[1:5]):
        assert_planes_equal(frame, planar_reference(tmp_path, name, first, second, t))
    assert_planes_equal(drawn[5], second)
    assert_planes_equal(drawn[6], second)


@pytest.mark.parametrize("name", ALL_NAMES)
def test_bgra_frames_equal_the_commands_packed_frames(tmp_path, name):
    width, height = 160, 120  # 19200 pixels: DoorWay and CrossZoom on worker threads
    source_caps = caps("BGRA", width, height)
    first = read_packed(dump_to(tmp_path, "a.bgra", pattern("smpte-rp-219", 1, source_caps)), width, height)[0]
    second = read_packed(dump_to(tmp_path, "b.bgra", pattern("pinwheel", 1, source_caps)), width, height)[0]
    out = tmp_path / "out.bgra"
    launch("erasefx", "name=mix", f"transition={name}", "duration=0", "progress=0.3", "!",
           "filesink", f"location={out}",
           *pattern("smpte-rp-219", 2, source_caps), "!", "mix.sink_0",
           *pattern("pinwheel", 2, source_caps), "!", "mix.sink_1")
    drawn = read_packed(out, width, height)
    reference = packed_reference(tmp_path, name, first, second, 0.3)
    assert len(drawn) == 2
    for frame in drawn:
        numpy.testing.assert_array_equal(frame[..., :3], reference)


@pytest.mark.parametrize("name", ["Bar", "Turn", "Flash", "DoorWay"])
def test_rgba_and_bgrx_draw_the_picture_of_bgra(tmp_path, name):
    """The renderers treat the colour bytes alike, so the other two formats
    give the same picture with the bytes in their own order."""
    width, height = 96, 64
    pictures = {}
    for pixel_format in ("BGRA", "RGBA", "BGRx"):
        out = tmp_path / f"out.{pixel_format}"
        source_caps = caps(pixel_format, width, height)
        launch("erasefx", "name=mix", f"transition={name}", "duration=0", "progress=0.6", "!",
               "filesink", f"location={out}",
               *pattern("smpte-rp-219", 1, source_caps), "!", "mix.sink_0",
               *pattern("pinwheel", 1, source_caps), "!", "mix.sink_1")
        pictures[pixel_format] = read_packed(out, width, height)[0]
    numpy.testing.assert_array_equal(pictures["RGBA"][..., 2::-1], pictures["BGRA"][..., :3])
    numpy.testing.assert_array_equal(pictures["BGRx"][..., :3], pictures["BGRA"][..., :3])


def test_an_odd_size_and_an_easing_keep_to_the_command(tmp_path):
    """157 x 93 pixels: strides with padding, chroma of odd sizes."""
    width, height, name = 157, 93, "Roll_right_top"
    source_caps = caps("I420", width, height)
    first = read_i420(dump_to(tmp_path, "a.i420", pattern("smpte-rp-219", 1, source_caps)), width, height)[0]
    second = read_i420(dump_to(tmp_path, "b.i420", pattern("gradient", 1, source_caps)), width, height)[0]
    out = tmp_path / "out.i420"
    launch("erasefx", "name=mix", f"transition={name}", *TIMELINE, "ease=in-out-sine", "!",
           "filesink", f"location={out}",
           *pattern("smpte-rp-219", 4, source_caps), "!", "mix.sink_0",
           *pattern("gradient", 4, source_caps), "!", "mix.sink_1")
    drawn = read_i420(out, width, height)
    assert_planes_equal(drawn[3], planar_reference(tmp_path, name, first, second, 0.5,
                                                   ease="in-out-sine"))
    assert_planes_equal(drawn[2], planar_reference(tmp_path, name, first, second, 0.25,
                                                   ease="in-out-sine"))


@pytest.mark.parametrize("name", ["Wind", "CrossZoom"])
@pytest.mark.parametrize("pixel_format", ["I420", "BGRA"])
def test_random_transitions_draw_the_same_frames_every_run(tmp_path, name, pixel_format):
    width, height = 160, 120
    source_caps = caps(pixel_format, width, height)
    outputs = []
    for run_index in range(2):
        out = tmp_path / f"out{run_index}"
        launch("erasefx", "name=mix", f"transition={name}", "start=0", "duration=120000000", "!",
               "filesink", f"location={out}",
               *pattern("smpte-rp-219", 4, source_caps), "!", "mix.sink_0",
               *pattern("pinwheel", 4, source_caps), "!", "mix.sink_1")
        outputs.append(out.read_bytes())
    assert outputs[0] == outputs[1]


def test_renderer_packed_turns_the_formats_to_bgra_through_a_converter(tmp_path):
    width, height = 96, 64
    out = tmp_path / "out.bgra"
    launch("erasefx", "name=mix", "transition=push", "renderer=packed", "duration=0",
           "progress=0.5", "!", "filesink", f"location={out}",
           *pattern("smpte-rp-219", 1, caps("I420", width, height)), "!", "videoconvert", "!",
           "mix.sink_0",
           *pattern("pinwheel", 1, caps("I420", width, height)), "!", "videoconvert", "!",
           "mix.sink_1")
    assert out.stat().st_size == width * height * 4


def test_a_converter_gives_the_second_input_the_first_ones_format(tmp_path):
    width, height = 96, 64
    out = tmp_path / "out.rgba"
    launch("erasefx", "name=mix", "transition=blind", "!", "filesink", f"location={out}",
           *pattern("smpte-rp-219", 2, caps("RGBA", width, height)), "!", "mix.sink_0",
           "videotestsrc", "num-buffers=2", "!", caps("I420", width, height), "!",
           "videoconvert", "!", "mix.sink_1")
    assert out.stat().st_size == 2 * width * height * 4


@pytest.mark.parametrize("second, message", [
    (caps("I420", 64, 48), "the inputs differ in size: sink_0 is 96x64, sink_1 is 64x48"),
    (caps("I420", 96, 64, "30/1"),
     "the inputs differ in frame rate: sink_0 is 25/1 fps, sink_1 is 30/1 fps"),
])
def test_inputs_that_disagree_fail_naming_both_values(second, message):
    result = launch("erasefx", "name=mix", "!", "fakesink",
                    *pattern("smpte-rp-219", 3, caps("I420", 96, 64)), "!", "mix.sink_0",
                    *pattern("gradient", 3, second), "!", "mix.sink_1", check=False)
    assert result.returncode != 0
    assert message in result.stdout + result.stderr


def test_inputs_of_two_formats_meet_through_a_converter_or_not_at_all(tmp_path):
    """The second input is offered the first one's format only: with
    videoconvert before it the two meet, without it the link fails."""
    first = [*pattern("smpte-rp-219", 1, caps("I420", 96, 64)), "!", "mix.sink_0"]
    bgra = [*pattern("gradient", 1, caps("BGRA", 96, 64))]
    out = tmp_path / "out.i420"
    launch("erasefx", "name=mix", "!", "filesink", f"location={out}", *first,
           *bgra, "!", "videoconvert", "!", "mix.sink_1")
    assert out.stat().st_size == i420_layout(96, 64)[1]
    result = launch("erasefx", "name=mix", "!", "fakesink", *first, *bgra, "!", "mix.sink_1",
                    check=False)
    assert result.returncode != 0
    assert "could not link" in result.stderr and "format=(string)BGRA" in result.stderr


@pytest.mark.parametrize("setting, message", [
    ("transition=nothing", 'unknown transition "nothing" (one of Erase, Erase_slide, Bar'),
    ("transition=16", 'unknown transition "16"'),
])
def test_a_transition_that_does_not_exist_fails_with_its_name(setting, message):
    result = launch("erasefx", "name=mix", setting, "!", "fakesink",
                    *pattern("smpte-rp-219", 1, caps("I420", 96, 64)), "!", "mix.sink_0",
                    *pattern("gradient", 1, caps("I420", 96, 64)), "!", "mix.sink_1", check=False)
    assert result.returncode != 0
    assert message in result.stdout + result.stderr


@pytest.mark.parametrize("spelling", ["linear-wipe", "LINEAR_WIPE", "Linear Wipe", "linearwipe", "11"])
def test_every_spelling_of_a_name_finds_the_transition(tmp_path, spelling):
    width, height = 96, 64
    outputs = {}
    for name in (spelling, "Linear Wipe"):
        out = tmp_path / "out"
        launch("erasefx", "name=mix", f"transition={name}", "duration=0", "progress=0.4", "!",
               "filesink", f"location={out}",
               *pattern("smpte-rp-219", 1, caps("I420", width, height)), "!", "mix.sink_0",
               *pattern("gradient", 1, caps("I420", width, height)), "!", "mix.sink_1")
        outputs[name] = out.read_bytes()
    assert outputs[spelling] == outputs["Linear Wipe"]


# ---- real clips, one after the other ---------------------------------------

def make_clip(path, source, size, seconds):
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
        f"{source}=size={size}:rate=25:duration={seconds}", "-pix_fmt", "yuv420p", path)


@pytest.fixture(scope="module")
def clips(tmp_path_factory):
    """a.mp4 (H.264, 2 s) and b.mkv (VP8, 2 s), both 320x240 at 25 fps."""
    folder = tmp_path_factory.mktemp("clips")
    make_clip(folder / "a.mp4", "testsrc", "320x240", 2)
    make_clip(folder / "b.mkv", "testsrc2", "320x240", 2)
    return folder


def decoded(path, out):
    launch("filesrc", f"location={path}", "!", "decodebin", "!", "videoconvert", "!",
           "video/x-raw,format=I420", "!", "filesink", f"location={out}")
    return read_i420(out, 320, 240)


def one_after_the_other(tmp_path, clips, transition, start, duration):
    """a.mp4, then b.mkv moved by sink_1::offset to the transition's start:
    the frames drawn, and both clips' own decoded frames."""
    out = tmp_path / "ab.i420"
    launch("erasefx", "name=mix", f"transition={transition}", f"start={start}",
           f"duration={duration}", f"sink_1::offset={start}", "!", "video/x-raw,format=I420",
           "!", "filesink", f"location={out}",
           "filesrc", f"location={clips / 'a.mp4'}", "!", "decodebin", "!", "videoconvert", "!",
           "mix.sink_0",
           "filesrc", f"location={clips / 'b.mkv'}", "!", "decodebin", "!", "videoconvert", "!",
           "mix.sink_1")
    a = decoded(clips / "a.mp4", tmp_path / "a.i420")
    b = decoded(clips / "b.mkv", tmp_path / "b.i420")
    return read_i420(out, 320, 240), a, b


def test_b_plays_after_a_with_the_transition_between(tmp_path, clips):
    """A for 1 s, DoorWay over 0.5 s with B's start, then the rest of B."""
    drawn, a, b = one_after_the_other(tmp_path, clips, "doorway", 1_000_000_000, 500_000_000)
    assert len(drawn) == 25 + 50  # A's first second, then all of B
    for index in (0, 24):
        assert_planes_equal(drawn[index], a[index])
    # 1.24 s is 0.48 of the way: A's frame 31 and B's frame 6.
    assert_planes_equal(drawn[31], planar_reference(tmp_path, "DoorWay", a[31], b[6], 0.48))
    for index in (38, 60, 74):
        assert_planes_equal(drawn[index], b[index - 25])


def test_a_clip_that_ends_early_holds_its_last_frame(tmp_path, clips):
    """A ends (2 s) inside the transition (1.6 s to 2.4 s): its last frame
    stands in for the rest, and the output runs to B's end."""
    drawn, a, b = one_after_the_other(tmp_path, clips, "push", 1_600_000_000, 800_000_000)
    assert len(drawn) == 40 + 50
    # 2.2 s is 0.75 of the way: A's last frame (49) and B's frame 15.
    assert_planes_equal(drawn[55], planar_reference(tmp_path, "Push", a[49], b[15], 0.75))


def test_clips_of_different_sizes_fail_naming_both(clips, tmp_path):
    make_clip(tmp_path / "small.mp4", "testsrc2", "160x120", 1)
    result = launch("erasefx", "name=mix", "!", "fakesink",
                    "filesrc", f"location={clips / 'a.mp4'}", "!", "decodebin", "!",
                    "videoconvert", "!", "mix.sink_0",
                    "filesrc", f"location={tmp_path / 'small.mp4'}", "!", "decodebin", "!",
                    "videoconvert", "!", "mix.sink_1", check=False)
    assert result.returncode != 0
    assert ("the inputs differ in size: sink_0 is 320x240, sink_1 is 160x120"
            in result.stdout + result.stderr)


def test_no_flow_warnings_on_a_file_pipeline(clips):
    result = run("gst-launch-1.0", "erasefx", "name=mix", "start=500000000", "!", "fakesink",
                 "filesrc", f"location={clips / 'a.mp4'}", "!", "decodebin", "!", "videoconvert",
                 "!", "mix.sink_0",
                 "filesrc", f"location={clips / 'b.mkv'}", "!", "decodebin", "!", "videoconvert",
                 "!", "mix.sink_1")
    assert "WARNING" not in result.stdout + result.stderr


# ---- installed ---------------------------------------------------------------

def test_the_installed_element_works_from_its_prefix(tmp_path):
    build, cmake = os.environ.get("ERASEFX_BUILD_DIR"), os.environ.get("ERASEFX_CMAKE")
    libdir = os.environ.get("ERASEFX_GSTREAMER_INSTALL_DIR")
    if not (build and cmake and libdir):
        pytest.skip("ctest passes the build folder, cmake and the plugin folder")
    prefix = tmp_path / "prefix"
    run(cmake, "--install", build, "--prefix", prefix)
    assert (prefix / libdir / "libgsterasefx.so").is_file()
    environment = {k: v for k, v in os.environ.items() if k != "ERASEFX_PLUGIN"}
    environment["GST_PLUGIN_PATH"] = str(prefix)
    environment["GST_REGISTRY"] = str(tmp_path / "registry.bin")
    details = run("gst-inspect-1.0", "erasefx", env=environment).stdout
    assert str(prefix / libdir / "libgsterasefx.so") in details
    assert "15 CrossZoom" in details
    out = tmp_path / "out"
    launch("erasefx", "name=mix", "transition=crosszoom", "duration=0", "progress=0.5", "!",
           "filesink", f"location={out}",
           *pattern("smpte-rp-219", 1, caps("I420", 96, 64)), "!", "mix.sink_0",
           *pattern("gradient", 1, caps("I420", 96, 64)), "!", "mix.sink_1", env=environment)
    assert out.stat().st_size == i420_layout(96, 64)[1]


def test_the_build_folder_on_the_plugin_path_finds_the_element(tmp_path):
    build = os.environ.get("ERASEFX_BUILD_DIR")
    if not build:
        pytest.skip("ctest passes the build folder")
    environment = dict(os.environ, GST_PLUGIN_PATH=build,
                       GST_REGISTRY=str(tmp_path / "registry.bin"))
    details = run("gst-inspect-1.0", "erasefx", env=environment).stdout
    assert "libgsterasefx.so" in details and "0 Erase, 1 Erase_slide" in details


def test_a_library_that_cannot_be_loaded_fails_the_pipeline_with_the_reason(tmp_path):
    environment = dict(os.environ, ERASEFX_PLUGIN=str(tmp_path / "liberasefx.so"),
                       GST_REGISTRY=str(tmp_path / "registry.bin"))
    result = launch("erasefx", "name=mix", "!", "fakesink",
                    *pattern("smpte-rp-219", 1, caps("I420", 96, 64)), "!", "mix.sink_0",
                    *pattern("gradient", 1, caps("I420", 96, 64)), "!", "mix.sink_1",
                    env=environment, check=False)
    assert result.returncode != 0
    output = result.stdout + result.stderr
    assert f"cannot load the plug-in library {tmp_path / 'liberasefx.so'}" in output
    assert "ERASEFX_PLUGIN names the library to use" in output
