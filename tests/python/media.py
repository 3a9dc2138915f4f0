"""Small file helpers for the tests that run the erasefx command: binary
PPM pictures (what the command reads and writes losslessly without any
imaging package here), one-frame y4m clips, and the command itself."""

import json
import os
import subprocess

import numpy
import pytest


def command():
    """The built erasefx command (ctest passes its path)."""
    path = os.environ.get("ERASEFX_COMMAND")
    if not path:
        pytest.skip("ERASEFX_COMMAND is not set (ctest sets it)", allow_module_level=True)
    return path


def run_command(*args):
    result = subprocess.run([command(), *map(str, args)], capture_output=True, text=True)
    assert result.returncode == 0, f"erasefx {' '.join(map(str, args))}: {result.stderr}"


def records():
    """The library's records as the command lists them, with their traits."""
    listing = subprocess.run([command(), "list", "--json"], capture_output=True, text=True, check=True)
    return json.loads(listing.stdout)["transitions"]


def traits():
    """Per transition name, its traits as `erasefx list --json` gives them
    (rowOrderFree, parallelPacked, drawsRandom)."""
    return {record["name"]: record for record in records()}


def random_transitions():
    """The names of the transitions whose renderers draw random numbers: two
    runs of these may draw different pictures."""
    return {name for name, record in traits().items() if record["drawsRandom"]}


def write_ppm(path, rgb):
    height, width, _ = rgb.shape
    with open(path, "wb") as file:
        file.write(b"P6\n%d %d\n255\n" % (width, height))
        file.write(numpy.ascontiguousarray(rgb).tobytes())


def read_ppm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:  # magic, width, height, maximum; '#' comments between
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    width, height = int(fields[1]), int(fields[2])
    pixels = numpy.frombuffer(data, numpy.uint8, width * height * 3, at + 1)
    return pixels.reshape(height, width, 3)


def write_y4m(path, planes):
    y, u, v = planes
    height, width = y.shape
    with open(path, "wb") as file:
        file.write(b"YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\nFRAME\n" % (width, height))
        for plane in planes:
            file.write(numpy.ascontiguousarray(plane).tobytes())


def read_y4m(path):
    """The first frame's (Y, U, V) planes."""
    data = open(path, "rb").read()
    header, rest = data.split(b"\n", 1)
    tokens = {t[:1]: t[1:] for t in header.split()[1:]}
    width, height = int(tokens[b"W"]), int(tokens[b"H"])
    assert rest.startswith(b"FRAME")
    at = rest.index(b"\n") + 1
    cw, ch = (width + 1) // 2, (height + 1) // 2
    sizes = [(height, width), (ch, cw), (ch, cw)]
    planes = []
    for rows, cols in sizes:
        planes.append(numpy.frombuffer(rest, numpy.uint8, rows * cols, at).reshape(rows, cols))
        at += rows * cols
    return tuple(planes)


def make_picture(height, width, seed):
    """A picture with gradients, hard edges and an off-centre mark, so that a
    flip, a shift or a channel swap shows."""
    rng = numpy.random.default_rng(seed)
    y, x = numpy.mgrid[0:height, 0:width]
    rgb = numpy.empty((height, width, 3), numpy.uint8)
    rgb[..., 0] = (x * 255 // max(width - 1, 1)).astype(numpy.uint8)
    rgb[..., 1] = (y * 255 // max(height - 1, 1)).astype(numpy.uint8)
    rgb[..., 2] = numpy.where((x // 4 + y // 4) % 2 == 0, 40, 220).astype(numpy.uint8)
    rgb[: height // 3, : width // 4] = rng.integers(0, 256, (height // 3, width // 4, 3), numpy.uint8)
    return rgb
