"""The transitions in GStreamer pipelines: gst-plugins-bad's frei0r wrapper
makes each erasefx plugin on FREI0R_PATH an element with two sink pads and
a controllable progress property. A headless pipeline mixes two test
patterns, and its frames must equal the erasefx command's packed render of
the same two pictures, byte for byte.

The wrapper names an element after the plugin's own name, "frei0r-mixer-"
and the record's name in lower case with every other character than a
letter, a digit, '-' or '+' as '-' ("Linear Wipe" is
frei0r-mixer-linear-wipe), and offers only the plugins' RGBA pixels, so the
pipeline converts the BGRA patterns to RGBA and back: a lossless swizzle.
The patterns are still ones ("smpte" has a patch of noise that changes
every frame), so every mixed frame is the same picture.
"""

import os
import re
import shutil
import subprocess

import numpy
import pytest

from media import read_ppm, records, run_command, write_ppm

HEIGHT, WIDTH, FRAMES = 120, 160, 3   # 19200 pixels: DoorWay draws on worker threads


if shutil.which("gst-launch-1.0") is None or shutil.which("gst-inspect-1.0") is None:
    if os.environ.get("CI"):
        pytest.fail("GStreamer's tools are not installed (gstreamer1.0-tools)", pytrace=False)
    pytest.skip("GStreamer's tools are not installed (gstreamer1.0-tools)", allow_module_level=True)


def element_name(record_name):
    return "frei0r-mixer-" + re.sub(r"[^a-z0-9+-]", "-", record_name.lower())


def gst(tool, *args):
    result = subprocess.run([tool, *args], capture_output=True, text=True, env=os.environ.copy(),
                            stdin=subprocess.DEVNULL, timeout=300)
    assert result.returncode == 0, f"{tool} {' '.join(args)}:\n{result.stdout}\n{result.stderr}"
    return result.stdout


def caps(pixel_format):
    return f"video/x-raw,format={pixel_format},width={WIDTH},height={HEIGHT},framerate=25/1"


def pattern_source(pattern, frames):
    return ["videotestsrc", f"pattern={pattern}", f"num-buffers={frames}", "!", caps("BGRA")]


def dump_pattern(pattern, path):
    gst("gst-launch-1.0", "-q", *pattern_source(pattern, 1), "!", "filesink", f"location={path}")
    return numpy.fromfile(path, numpy.uint8).reshape(HEIGHT, WIDTH, 4)


def test_every_transition_is_an_element_with_a_progress_property():
    listing = gst("gst-inspect-1.0", "frei0r")
    for name in (record["name"] for record in records()):
        assert f"{element_name(name)}: {name}" in listing
    details = gst("gst-inspect-1.0", element_name("Push"))
    assert re.search(r"progress\s*:", details) and "controllable" in details
    assert "format: RGBA" in details


@pytest.mark.parametrize("name", ["Push", "Linear Wipe", "Roll_right_top", "DoorWay", "Flash"])
def test_a_mix_of_two_patterns_equals_the_commands_packed_render(tmp_path, name):
    first = dump_pattern("colors", tmp_path / "a.bgra")
    second = dump_pattern("spokes", tmp_path / "b.bgra")
    out = tmp_path / "mix.bgra"
    gst("gst-launch-1.0", "-q",
        element_name(name), "name=mix", "progress=0.3", "!", "videoconvert", "!", caps("BGRA"),
        "!", "filesink", f"location={out}",
        *pattern_source("colors", FRAMES), "!", "videoconvert", "!", caps("RGBA"), "!", "mix.sink_0",
        *pattern_source("spokes", FRAMES), "!", "videoconvert", "!", caps("RGBA"), "!", "mix.sink_1")
    mixed = numpy.fromfile(out, numpy.uint8).reshape(-1, HEIGHT, WIDTH, 4)
    assert len(mixed) == FRAMES

    write_ppm(tmp_path / "a.ppm", first[..., 2::-1])
    write_ppm(tmp_path / "b.ppm", second[..., 2::-1])
    run_command("render", name, "--from", tmp_path / "a.ppm", "--to", tmp_path / "b.ppm",
                "--at", "0.3", "--format", "rgb", "-o", tmp_path / "reference.ppm")
    reference = read_ppm(tmp_path / "reference.ppm")
    for frame in mixed:
        numpy.testing.assert_array_equal(frame[..., 2::-1], reference)

    # The alpha byte too, which the command's pictures do not keep: the raw
    # packed renderer on the RGBA pixels the element hands it, bottom row
    # first, with the mix's alpha opaque (the renderers' fourth byte is a
    # colour byte, not alpha).
    erasefx = pytest.importorskip("erasefx")
    def memory_rows(bgra):
        return numpy.ascontiguousarray(bgra[::-1, :, [2, 1, 0, 3]])
    drawn = numpy.zeros((HEIGHT, WIDTH, 4), numpy.uint8)
    erasefx.render_packed(name, drawn, memory_rows(first), memory_rows(second), 0.3, 1.0)
    expected = drawn[::-1, :, [2, 1, 0, 3]]
    expected[..., 3] = 255
    for frame in mixed:
        numpy.testing.assert_array_equal(frame, expected)
