"""The element erasefx given the caps and launch lines a careless or hostile
user gives: sizes of zero, one and more than the element takes, odd sizes,
inputs that disagree in size, rate or format, a variable rate, a missing
input, frames too large to describe. Each case either is refused with the
reason named, or is drawn equal to the erasefx command's frame; none
crashes or prints one of GStreamer's assertions (CRITICAL lines)."""

import os
import resource
import subprocess

import numpy
import pytest

from test_element import (TIMEOUT, caps, packed_reference, pattern, planar_reference,
                          read_i420, read_packed)


def launch(*args, quiet=True, check=True, preexec_fn=None):
    result = subprocess.run(["gst-launch-1.0", *(["-q"] if quiet else []), *map(str, args)],
                            capture_output=True, text=True, env=os.environ.copy(),
                            stdin=subprocess.DEVNULL, timeout=TIMEOUT, preexec_fn=preexec_fn)
    if check:
        assert result.returncode == 0, f"{args}:\n{result.stdout}\n{result.stderr}"
    return result


def assert_clean(result):
    """No signal ended the run and no assertion was printed."""
    output = result.stdout + result.stderr
    assert result.returncode >= 0, output
    assert "CRITICAL" not in output, output
    return output


def two_inputs(first_caps, second_caps, *settings, sink=("fakesink",), frames=3,
               converter=()):
    return ["erasefx", "name=mix", *settings, "!", *sink,
            *pattern("smpte-rp-219", frames, first_caps), "!", *converter, "mix.sink_0",
            *pattern("pinwheel", frames, second_caps), "!", *converter, "mix.sink_1"]


def limit_memory(size):
    """A child's address space limited to `size` bytes: a case that would
    take a frame's memory fails instead of filling the machine."""
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (size, size))


I420 = caps("I420", 96, 64)
VARIABLE_RATE = ("has a variable frame rate (0/1 fps), and the transition is drawn frame "
                 "by frame at a fixed rate (videorate and a caps filter such as "
                 "video/x-raw,framerate=25/1 before it give it one)")

# (case, launch line, what the refusal says)
REFUSED = [
    ("zero width", two_inputs(caps("I420", 0, 64), I420),
     "could not link videotestsrc0 to mix"),
    ("zero height, packed", two_inputs(caps("BGRA", 96, 0), caps("BGRA", 96, 64)),
     "could not link videotestsrc0 to mix"),
    ("wider than the element takes", two_inputs(caps("I420", 1048577, 2), caps("I420", 1048577, 2)),
     "mix can't handle caps video/x-raw, format=(string)I420, width=(int)1048577"),
    ("a format no renderer draws", two_inputs(caps("NV12", 96, 64), caps("NV12", 96, 64)),
     "mix can't handle caps video/x-raw, format=(string)NV12"),
    ("sizes one pixel apart", two_inputs(I420, caps("I420", 95, 64)),
     "the inputs differ in size: sink_0 is 96x64, sink_1 is 95x64"),
    ("rates that nearly agree", two_inputs(caps("I420", 96, 64, "30/1"),
                                          caps("I420", 96, 64, "30000/1001")),
     "the inputs differ in frame rate: sink_0 is 30/1 fps, sink_1 is 30000/1001 fps"),
    ("formats without a converter", two_inputs(I420, caps("BGRA", 96, 64)),
     "format=(string)BGRA"),
    ("packed formats that differ", two_inputs(caps("BGRA", 96, 64), caps("RGBA", 96, 64)),
     "format=(string)RGBA"),
    ("a variable rate on the first input", two_inputs(caps("I420", 96, 64, "0/1"), I420),
     "sink_0 " + VARIABLE_RATE),
    ("a variable rate on the second input", two_inputs(I420, caps("I420", 96, 64, "0/1")),
     "sink_1 " + VARIABLE_RATE),
    ("a variable rate on both, packed", two_inputs(caps("BGRA", 96, 64, "0/1"),
                                                   caps("BGRA", 96, 64, "0/1")),
     VARIABLE_RATE),
    ("a variable rate on the only input",
     ["erasefx", "name=mix", "!", "fakesink",
      *pattern("smpte-rp-219", 3, caps("I420", 96, 64, "0/1")), "!", "mix.sink_0"],
     "sink_0 " + VARIABLE_RATE),
    # 4 GiB a frame: GStreamer cannot describe the frame, so the sources stop
    # before anything is allocated (the limit proves it).
    ("frames too large to describe", two_inputs(caps("BGRA", 32768, 32768),
                                                caps("BGRA", 32768, 32768)),
     "reason not-negotiated"),
]


@pytest.mark.parametrize("line, message", [case[1:] for case in REFUSED],
                         ids=[case[0] for case in REFUSED])
def test_caps_the_element_cannot_draw_are_refused_with_the_reason(line, message):
    result = launch(*line, check=False, preexec_fn=limit_memory(2 << 30))
    output = assert_clean(result)
    assert result.returncode != 0, output
    assert message in output, output


def test_a_variable_rate_made_fixed_by_videorate_plays():
    result = launch(*two_inputs(caps("I420", 96, 64, "0/1"), I420,
                                converter=("videorate", "!", "video/x-raw,framerate=25/1", "!")),
                    check=False)
    assert_clean(result)
    assert result.returncode == 0, result.stderr


# (case, format, width, height, transition, fraction): one frame drawn at
# the fraction, equal to the command's frame from the same two pictures.
DRAWN = [
    ("one pixel, planar", "I420", 1, 1, "Push", 0.5),
    ("one pixel, packed", "BGRA", 1, 1, "CrossZoom", 0.5),
    ("odd sizes, planar", "I420", 157, 93, "CrossZoom", 0.4),
    ("odd sizes, packed", "BGRx", 7, 5, "DoorWay", 0.3),
    ("one row, planar", "I420", 4099, 1, "Wind", 0.6),
    ("one column, packed", "RGBA", 1, 1001, "Turn", 0.7),
    ("three rows of odd width", "I420", 3, 3, "Roll_right_top", 0.25),
]


@pytest.mark.parametrize("pixel_format, width, height, name, t",
                         [case[1:] for case in DRAWN], ids=[case[0] for case in DRAWN])
def test_odd_and_tiny_sizes_are_drawn_as_the_command_draws_them(tmp_path, pixel_format,
                                                                width, height, name, t):
    source_caps = caps(pixel_format, width, height)
    inputs = {}
    for key, picture in (("a", "smpte-rp-219"), ("b", "pinwheel")):
        inputs[key] = tmp_path / f"{key}.raw"
        launch(*pattern(picture, 1, source_caps), "!", "filesink", f"location={inputs[key]}")
    out = tmp_path / "out.raw"
    result = launch(*two_inputs(source_caps, source_caps, f"transition={name}", "duration=0",
                                f"progress={t}", sink=("filesink", f"location={out}"),
                                frames=1), check=False)
    assert_clean(result)
    assert result.returncode == 0, result.stderr
    if pixel_format == "I420":
        first, second = (read_i420(inputs[key], width, height)[0] for key in "ab")
        drawn = read_i420(out, width, height)
        assert len(drawn) == 1
        for plane, expected in zip(drawn[0], planar_reference(tmp_path, name, first, second, t)):
            numpy.testing.assert_array_equal(plane, expected)
        return
    # The command takes B, G, R: RGBA's colour bytes are turned to that order
    # and back.
    order = [2, 1, 0] if pixel_format == "RGBA" else [0, 1, 2]
    first, second = (read_packed(inputs[key], width, height)[0][..., order + [3]]
                     for key in "ab")
    drawn = read_packed(out, width, height)
    assert len(drawn) == 1
    reference = packed_reference(tmp_path, name, first, second, t)
    numpy.testing.assert_array_equal(drawn[0][..., order], reference)


def test_a_missing_second_input_is_named_and_drawn_as_black(tmp_path):
    """Only sink_0 is linked: the transition is drawn to video black, and
    the missing input is named once."""
    width, height, name = 64, 48, "Erase"
    source_caps = caps("I420", width, height)
    first_path = tmp_path / "a.raw"
    launch(*pattern("smpte-rp-219", 1, source_caps), "!", "filesink", f"location={first_path}")
    out = tmp_path / "out.raw"
    result = launch("erasefx", "name=mix", f"transition={name}", "duration=0", "progress=0.5",
                    "!", "filesink", f"location={out}",
                    *pattern("smpte-rp-219", 2, source_caps), "!", "mix.sink_0",
                    quiet=False, check=False)
    output = assert_clean(result)
    assert result.returncode == 0, output
    assert output.count("sink_1 has no frame") == 1, output
    first = read_i420(first_path, width, height)[0]
    black = (numpy.full((height, width), 16, numpy.uint8),
             numpy.full((height // 2, width // 2), 128, numpy.uint8),
             numpy.full((height // 2, width // 2), 128, numpy.uint8))
    reference = planar_reference(tmp_path, name, first, black, 0.5)
    drawn = read_i420(out, width, height)
    assert len(drawn) == 2
    for frame in drawn:
        for plane, expected in zip(frame, reference):
            numpy.testing.assert_array_equal(plane, expected)
