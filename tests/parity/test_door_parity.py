"""The door-parity table: one request (transition, two pictures, position,
ease, renderer) gives one picture through every door. For every transition,
both renderers, t 0, 0.37 and 1 and the eases linear and in-out-sine, on two
small pictures with sharp colour edges and an odd size, the bytes of

- `erasefx render` (the upright RGB picture, and the planar frame as y4m),
- Python's `erasefx.render`,
- the GStreamer element (I420 for the planar renderer, BGRA for the packed),
- melt mixing through the frei0r plugin (RGBA, packed renderer),
- the WebAssembly package's `render` in Node

are equal wherever their formats meet, every 4-byte output is opaque, and
every door gives the same bytes again on a second call. The element's I420
inputs are converted here, by the host layer's chroma rule written out in
numpy, so the command's planar frames meeting the element's also hold the
command's conversion to that rule.

A second table draws DoorWay and CrossZoom on pictures beyond the
thresholds where their packed renderers spread over worker threads.

Run by scripts/parity-test.sh, which builds every door and sets
ERASEFX_COMMAND, PYTHONPATH, GST_PLUGIN_PATH, FREI0R_PATH and
ERASEFX_WASM_PACKAGE."""

import json
import math
import os
import re
import shutil
import subprocess
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from typing import NamedTuple

import numpy
import pytest

import erasefx

TS = [0.0, 0.37, 1.0]
EASES = ["linear", "in-out-sine"]
RENDERERS = ["planar", "packed"]
NAMES = [t.name for t in erasefx.transitions()]


class Table(NamedTuple):
    """The pictures' size and the requests (transition index, renderer, t,
    ease) drawn through every door."""
    height: int
    width: int
    requests: list


def requests_of(indices):
    return [(index, renderer, t, ease) for index in indices for renderer in RENDERERS
            for t in TS for ease in EASES]


TABLES = {
    # every transition, on pictures odd both ways
    "every transition": Table(23, 37, requests_of(range(len(NAMES)))),
    # beyond DoorWay's and CrossZoom's thresholds, where their packed
    # renderers spread over worker threads
    "parallel packed renderers": Table(81, 127, requests_of(
        [NAMES.index("DoorWay"), NAMES.index("CrossZoom")])),
}


def sharp_pictures(table):
    """Saturated colour bars three columns wide (so 2 x 2 blocks straddle
    their edges) over a white-black split, and a checker of 3 x 3 cells."""
    colours = numpy.array([[255, 0, 0], [0, 255, 0], [0, 0, 255], [255, 255, 255],
                           [0, 0, 0], [255, 255, 0], [0, 255, 255], [255, 0, 255]], numpy.uint8)
    y, x = numpy.mgrid[0:table.height, 0:table.width]
    a = colours[(x // 3) % 8]
    lower = y >= table.height // 2 + 1
    a[lower] = numpy.where(x[lower, None] % 2 == 0, 255, 0)
    b = colours[((x // 3) + 3 * (y // 3)) % 7 + 1]
    return numpy.ascontiguousarray(a), numpy.ascontiguousarray(b)


def bt601_limited_i420(rgb):
    """The host layer's planar conversion in numpy: luma per pixel, chroma
    from the sum of each 2 x 2 block (the last column and row repeated at
    an odd edge), BT.601 limited range in 20-bit weights."""
    c = rgb.astype(numpy.int64)
    r, g, b = c[..., 0], c[..., 1], c[..., 2]
    luma = (269484 * r + 528482 * g + 102760 * b + (16 << 20) + (1 << 19)) >> 20
    padded = numpy.pad(c, ((0, c.shape[0] % 2), (0, c.shape[1] % 2), (0, 0)), mode="edge")
    sums = (padded[0::2, 0::2] + padded[1::2, 0::2] + padded[0::2, 1::2] + padded[1::2, 1::2])
    r, g, b = sums[..., 0], sums[..., 1], sums[..., 2]
    offset = (128 << 22) + (1 << 21)
    u = (-155188 * r - 305135 * g + 460324 * b + offset) >> 22
    v = (460324 * r - 385875 * g - 74448 * b + offset) >> 22
    return tuple(numpy.clip(p, 0, 255).astype(numpy.uint8) for p in (luma, u, v))


def eased(t, ease):
    """The position `--at t --ease ease` hands the renderer."""
    if t <= 0 or t >= 1 or ease == "linear":
        return min(max(t, 0.0), 1.0)
    return (1 - math.cos(t * math.pi)) / 2


def read_ppm(path):
    data = Path(path).read_bytes()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    assert header, path
    return numpy.frombuffer(data[header.end():], numpy.uint8).reshape(int(header[2]),
                                                                       int(header[1]), 3)


def write_ppm(path, rgb):
    Path(path).write_bytes(b"P6\n%d %d\n255\n" % (rgb.shape[1], rgb.shape[0]) + rgb.tobytes())


def read_y4m_frame(path):
    data = Path(path).read_bytes()
    width, height = (int(n) for n in re.search(rb" W(\d+) H(\d+)", data).groups())
    frame = numpy.frombuffer(data[data.index(b"FRAME\n") + 6:], numpy.uint8)
    cw, ch, luma = (width + 1) // 2, (height + 1) // 2, width * height
    y = frame[:luma].reshape(height, width)
    u = frame[luma:luma + cw * ch].reshape(ch, cw)
    v = frame[luma + cw * ch:].reshape(ch, cw)
    return y, u, v


# ---- the doors ---------------------------------------------------------------

def command_door(folder, table):
    """Every request through `erasefx render`, twice: {request: [(rgb,
    planes or None), (rgb, planes or None)]}."""
    command = os.environ["ERASEFX_COMMAND"]

    def draw(job):
        request, call = job
        index, renderer, t, ease = request
        stem = f"cmd-{index}-{renderer}-{t}-{ease}-{call}"
        outputs = [folder / f"{stem}.ppm"] + ([folder / f"{stem}.y4m"] if renderer == "planar" else [])
        for out in outputs:
            subprocess.run([command, "render", str(index), "--from", str(folder / "a.ppm"), "--to",
                            str(folder / "b.ppm"), "--at", repr(t), "--ease", ease, "--renderer",
                            renderer, "-q", "-o", str(out)], check=True, capture_output=True)
        return read_ppm(outputs[0]), read_y4m_frame(outputs[1]) if len(outputs) > 1 else None

    jobs = [(request, call) for request in table.requests for call in (1, 2)]
    with ThreadPoolExecutor(4) as pool:
        results = list(pool.map(draw, jobs))
    drawn = {}
    for (request, _), result in zip(jobs, results):
        drawn.setdefault(request, []).append(result)
    return drawn


def python_door(a, b, table):
    return {request: [erasefx.render(request[0], a, b, request[2], request[1], ease=request[3])
                      for _ in range(2)] for request in table.requests}


def gstreamer_door(a, b, table):
    """The element in a pipeline of this process, appsrc to appsink, the
    progress and ease set before each frame: {request: [output, output]},
    (Y, U, V) from I420 for the planar renderer, BGRA pixels for the packed."""
    gi = pytest.importorskip("gi")
    gi.require_version("Gst", "1.0")
    gi.require_version("GstVideo", "1.0")
    from gi.repository import Gst, GstVideo
    Gst.init(None)
    opaque = numpy.full(a.shape[:2], 255, numpy.uint8)
    inputs = {"planar": [bt601_limited_i420(a), bt601_limited_i420(b)],
              "packed": [numpy.dstack([p[..., ::-1], opaque]) for p in (a, b)]}
    drawn = {}
    for index in sorted({r[0] for r in table.requests}):
        for renderer, pixel_format in (("planar", "I420"), ("packed", "BGRA")):
            info = GstVideo.VideoInfo.new()
            info.set_format(getattr(GstVideo.VideoFormat, pixel_format), table.width, table.height)
            caps = (f"video/x-raw,format={pixel_format},width={table.width},"
                    f"height={table.height},framerate=1/1")
            pipeline = Gst.parse_launch(
                f"erasefx name=mix transition={index} duration=0 renderer={renderer} ! "
                f"appsink name=out sync=false "
                f"appsrc name=a format=time caps={caps} ! mix.sink_0 "
                f"appsrc name=b format=time caps={caps} ! mix.sink_1")
            mix, sink = pipeline.get_by_name("mix"), pipeline.get_by_name("out")
            sources = [pipeline.get_by_name("a"), pipeline.get_by_name("b")]
            buffers = [to_gst_bytes(picture, info) for picture in inputs[renderer]]
            assert pipeline.set_state(Gst.State.PLAYING) != Gst.StateChangeReturn.FAILURE
            frame = 0
            for request in [r for r in table.requests if r[0] == index and r[1] == renderer]:
                for _ in range(2):
                    mix.set_property("progress", request[2])
                    Gst.util_set_object_arg(mix, "ease", request[3])
                    for source, data in zip(sources, buffers):
                        buffer = Gst.Buffer.new_wrapped(data)
                        buffer.pts, buffer.duration = frame * Gst.SECOND, Gst.SECOND
                        assert source.emit("push-buffer", buffer) == Gst.FlowReturn.OK
                    sample = sink.emit("try-pull-sample", 20 * Gst.SECOND)
                    assert sample is not None, f"no frame from the element for {request}"
                    out = sample.get_buffer()
                    drawn.setdefault(request, []).append(from_gst_bytes(
                        out.extract_dup(0, out.get_size()), info))
                    frame += 1
            pipeline.set_state(Gst.State.NULL)
    return drawn


def to_gst_bytes(picture, info):
    """A picture in GStreamer's default layout of `info`'s format."""
    data = bytearray(info.size)
    planes = picture if isinstance(picture, tuple) else (picture.reshape(picture.shape[0], -1),)
    for plane, pixels in enumerate(planes):
        stride, offset = info.stride[plane], info.offset[plane]
        rows = pixels.reshape(pixels.shape[0], -1)
        for row in range(rows.shape[0]):
            data[offset + row * stride:offset + row * stride + rows.shape[1]] = rows[row].tobytes()
    return bytes(data)


def from_gst_bytes(data, info):
    frame = numpy.frombuffer(data, numpy.uint8)
    height, width = info.height, info.width
    if info.finfo.n_planes == 1:
        stride = info.stride[0]
        return frame[:stride * height].reshape(height, stride)[:, :4 * width].reshape(height, width, 4)
    cw, ch = (width + 1) // 2, (height + 1) // 2
    planes = []
    for plane, (rows, used) in enumerate(((height, width), (ch, cw), (ch, cw))):
        stride, offset = info.stride[plane], info.offset[plane]
        planes.append(frame[offset:offset + stride * rows].reshape(rows, stride)[:, :used])
    return tuple(planes)


def melt_door(folder, table):
    """melt mixes a.ppm into b.ppm through each transition's frei0r plugin,
    one run per transition, its progress set frame by frame (discrete
    keyframes) to each packed request's position, twice over: {request:
    [rgb, rgb]}."""
    if shutil.which("melt") is None:
        if os.environ.get("CI"):
            pytest.fail("melt is not installed")
        pytest.skip("melt is not installed")
    (folder / "profile").write_text(
        f"description=parity\nframe_rate_num=25\nframe_rate_den=1\nwidth={table.width}\n"
        f"height={table.height}\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
        f"display_aspect_num={table.width}\ndisplay_aspect_den={table.height}\ncolorspace=601\n")
    drawn = {}
    for index in sorted({r[0] for r in table.requests}):
        name = NAMES[index]
        requests = [r for r in table.requests if r[0] == index and r[1] == "packed"]
        mix = [request for request in requests for _ in range(2)]
        keys = ";".join(f"{step}|={eased(r[2], r[3])!r}" for step, r in enumerate(mix))
        plugin = "erasefx_" + name.lower().replace(" ", "_")
        out = folder / f"melt-{index}"
        out.mkdir()
        last = str(len(mix))  # A's frames 0 to len(mix): one before the mix
        subprocess.run(
            ["timeout", "-k", "5", "120", "melt", "-profile", str(folder / "profile"),
             f"avformat:{folder / 'a.ppm'}", f"out={last}", f"avformat:{folder / 'b.ppm'}",
             f"out={last}", "-mix", str(len(mix)), "-mixer", f"frei0r.{plugin}", f"progress={keys}",
             "-consumer", f"avformat:{out / 'frame%03d.ppm'}", "vcodec=ppm"],
            check=True, capture_output=True)
        for step, request in enumerate(mix):
            # (the output's frame numbers start at 1; A's first frame comes first)
            drawn.setdefault(request, []).append(read_ppm(out / f"frame{step + 2:03d}.ppm"))
    return drawn


def wasm_door(folder, a, b, table):
    if not os.environ.get("ERASEFX_WASM_PACKAGE"):
        pytest.skip("ERASEFX_WASM_PACKAGE names the built package (scripts/parity-test.sh)")
    rgba = lambda p: numpy.dstack([p, numpy.full(p.shape[:2], 255, numpy.uint8)])
    (folder / "a.rgba").write_bytes(rgba(a).tobytes())
    (folder / "b.rgba").write_bytes(rgba(b).tobytes())
    requests = [{"transition": index, "renderer": renderer, "t": t, "ease": ease,
                 "out": str(folder / f"wasm-{index}-{renderer}-{t}-{ease}")}
                for index, renderer, t, ease in table.requests]
    (folder / "wasm.json").write_text(json.dumps(
        {"a": str(folder / "a.rgba"), "b": str(folder / "b.rgba"), "width": table.width,
         "height": table.height, "requests": requests}))
    subprocess.run(["node", str(Path(__file__).with_name("wasm_door.mjs")), str(folder / "wasm.json")],
                   check=True)
    return {request: [numpy.frombuffer(Path(f"{entry['out']}.{call}").read_bytes(), numpy.uint8)
                      .reshape(table.height, table.width, 4) for call in (1, 2)]
            for request, entry in zip(table.requests, requests)}


# ---- the table ---------------------------------------------------------------

@pytest.mark.parametrize("table", TABLES.values(), ids=TABLES.keys())
def test_every_door_gives_one_picture_for_one_request(tmp_path, table):
    a, b = sharp_pictures(table)
    write_ppm(tmp_path / "a.ppm", a)
    write_ppm(tmp_path / "b.ppm", b)
    command = command_door(tmp_path, table)
    python = python_door(a, b, table)
    gstreamer = gstreamer_door(a, b, table)
    melt = melt_door(tmp_path, table)
    wasm = wasm_door(tmp_path, a, b, table)

    faults = []
    opaque = numpy.full((table.height, table.width), 255, numpy.uint8)

    def same(what, request, one, other):
        if not numpy.array_equal(one, other):
            index, renderer, t, ease = request
            faults.append(f"{NAMES[index]} {renderer} t={t} {ease}: {what}")

    for request in table.requests:
        rgb, planes = command[request][0]
        same("the command's second call", request, command[request][1][0], rgb)
        if planes is not None:
            for plane, name in enumerate("YUV"):
                same(f"the command's second y4m {name}", request, command[request][1][1][plane],
                     planes[plane])
        for call in (0, 1):
            which = f"(call {call + 1})"
            same(f"Python {which} and the command", request, python[request][call], rgb)
            same(f"WebAssembly {which} and the command", request, wasm[request][call][..., :3], rgb)
            same(f"WebAssembly's alpha {which}", request, wasm[request][call][..., 3], opaque)
            element = gstreamer[request][call]
            if planes is not None:
                for plane, name in enumerate("YUV"):
                    same(f"the element's I420 {name} {which} and the command's y4m", request,
                         element[plane], planes[plane])
            else:
                same(f"the element's BGRA {which} and the command", request, element[..., 2::-1], rgb)
                same(f"the element's BGRA alpha {which}", request, element[..., 3], opaque)
                same(f"melt's frei0r mix {which} and the command", request, melt[request][call], rgb)
    assert not faults, f"{len(faults)} differences, the first ones:\n" + "\n".join(faults[:25])


def test_every_door_refuses_a_bad_request_in_the_same_words(tmp_path):
    """The same bad name reads the same through the command, Python, the
    WebAssembly package and (for a transition, its one free-text setting)
    the GStreamer element: the host layer's one wording."""
    a, _ = sharp_pictures(TABLES["every transition"])
    write_ppm(tmp_path / "a.ppm", a)
    refusals = {
        "transition": ("Nope", f'unknown transition "Nope" (one of {", ".join(NAMES)}, '
                               f'or an index from 0 to {len(NAMES) - 1})'),
        "renderer": ("rgb", 'unknown renderer "rgb" (one of planar, packed)'),
        "ease": ("bounce", f'unknown ease "bounce" (one of {", ".join(erasefx.EASES)})'),
    }
    command = {"transition": ["Nope"], "renderer": ["Erase", "--renderer", "rgb"],
               "ease": ["Erase", "--ease", "bounce"]}
    python = {"transition": lambda: erasefx.render("Nope", a, a, 0.5),
              "renderer": lambda: erasefx.render("Erase", a, a, 0.5, "rgb"),
              "ease": lambda: erasefx.render("Erase", a, a, 0.5, ease="bounce")}
    script = ("const erasefx = await import(process.argv[1]); await erasefx.init();\n"
              "const p = { width: 2, height: 2, data: new Uint8ClampedArray(16) };\n"
              "for (const [t, o] of [['Nope', {}], ['Erase', { renderer: 'rgb' }], "
              "['Erase', { ease: 'bounce' }]]) {\n"
              "  try { erasefx.render(t, p, p, 0.5, o); } catch (e) { console.log(e.message); }\n"
              "}\n")
    package = Path(os.environ["ERASEFX_WASM_PACKAGE"]) / "erasefx.mjs"
    javascript = subprocess.run(["node", "--input-type=module", "-e", script, package.as_uri()],
                                capture_output=True, text=True, check=True).stdout.splitlines()
    assert len(javascript) == len(refusals), javascript
    for (what, (_, words)), said in zip(refusals.items(), javascript):
        run = subprocess.run([os.environ["ERASEFX_COMMAND"], "render", *command[what], "--from",
                              str(tmp_path / "a.ppm"), "--to", str(tmp_path / "a.ppm"), "--at",
                              "0.5", "-o", str(tmp_path / "out.ppm")], capture_output=True, text=True)
        assert run.returncode == 2 and words in run.stderr, run.stderr
        with pytest.raises((KeyError, ValueError)) as raised:
            python[what]()
        assert raised.value.args[0] == words
        assert said == words
    element = subprocess.run(
        ["gst-launch-1.0", "-q", "erasefx", "name=mix", "transition=Nope", "!", "fakesink",
         "videotestsrc", "num-buffers=1", "!", "video/x-raw,format=I420,width=8,height=8", "!",
         "mix.sink_0", "videotestsrc", "num-buffers=1", "!",
         "video/x-raw,format=I420,width=8,height=8", "!", "mix.sink_1"],
        capture_output=True, text=True, timeout=60)
    assert element.returncode != 0 and refusals["transition"][1] in element.stdout + element.stderr
