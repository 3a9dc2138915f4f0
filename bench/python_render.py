#!/usr/bin/env python3
"""What erasefx.render() costs next to the raw renderer it calls.

    python_render.py [--size WxH] [--repetitions N] [--renderer planar|packed]
                     [TRANSITION ...]

For every transition (or those named) and both renderers, one row: the raw
renderer on frames already in its layout (render_planar on Y, U, V planes,
render_packed on bottom-up B, G, R, A images), render() on the same two RGB
pictures, and the difference, which is what render()'s conversions into the
renderer's layout and back cost. Each figure is the fastest of N runs (15),
which a busy machine disturbs least; the two calls alternate so that both
see the same load. The size defaults to 1920x1080.

Run it with the interpreter that has the module, e.g.
    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_render.py
"""
import argparse
import time

import numpy

import erasefx


def pictures(height, width):
    """Two different RGB pictures: ramps plus fixed noise, so that no row
    repeats."""
    rng = numpy.random.default_rng(20)
    y, x = numpy.mgrid[0:height, 0:width]
    ramps = numpy.stack([x * 255 // max(width - 1, 1), y * 255 // max(height - 1, 1),
                         (x + y) % 256], axis=-1).astype(numpy.uint8)
    noise = rng.integers(0, 32, (2, height, width, 3), numpy.uint8)
    return ramps + noise[0], ramps[::-1, ::-1] + noise[1]


def planar_frame(picture):
    """Y, U and V planes of the picture's size (their content is arbitrary)."""
    height, width, _ = picture.shape
    chroma = ((height + 1) // 2, (width + 1) // 2)
    return (numpy.ascontiguousarray(picture[..., 0]),
            numpy.ascontiguousarray(picture[: chroma[0], : chroma[1], 1]),
            numpy.ascontiguousarray(picture[: chroma[0], : chroma[1], 2]))


def packed_image(picture):
    """The picture as the packed renderers take it: B, G, R, A, bottom row first."""
    image = numpy.full(picture.shape[:2] + (4,), 255, numpy.uint8)
    image[..., :3] = picture[::-1, :, ::-1]
    return image


def raw_call(transition, renderer, a, b):
    """A call of the raw renderer on frames made once, drawing into one output."""
    if renderer == "planar":
        frames = planar_frame(a), planar_frame(b)
        out = tuple(numpy.empty_like(plane) for plane in frames[0])
        return lambda: erasefx.render_planar(transition, out, *frames, 0.4, 1.0)
    images = packed_image(a), packed_image(b)
    out = numpy.empty_like(images[0])
    return lambda: erasefx.render_packed(transition, out, *images, 0.4, 1.0)


def fastest(calls, repetitions):
    """The fastest time of each call in milliseconds, the calls taking turns."""
    best = [float("inf")] * len(calls)
    for _ in range(repetitions):
        for i, call in enumerate(calls):
            started = time.perf_counter()
            call()
            best[i] = min(best[i], time.perf_counter() - started)
    return [seconds * 1e3 for seconds in best]


def size(text):
    width, height = (int(part) for part in text.lower().split("x"))
    return width, height


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("transitions", nargs="*", metavar="TRANSITION")
    parser.add_argument("--size", type=size, default=(1920, 1080), help="WxH (1920x1080)")
    parser.add_argument("--repetitions", type=int, default=15)
    parser.add_argument("--renderer", choices=("planar", "packed"), action="append")
    options = parser.parse_args()
    width, height = options.size
    a, b = pictures(height, width)
    names = options.transitions or [t.name for t in erasefx.transitions()]
    renderers = options.renderer or ["planar", "packed"]

    print(f"render() against the raw renderer at {width}x{height}, fastest of "
          f"{options.repetitions}, in ms")
    print(f"{'transition':<16} {'renderer':<8} {'raw':>8} {'render()':>9} {'added':>7}")
    added = []
    for name in names:
        for renderer in renderers:
            raw, rendered = fastest(
                [raw_call(name, renderer, a, b),
                 lambda: erasefx.render(name, a, b, 0.4, renderer)],
                options.repetitions)
            added.append(rendered - raw)
            print(f"{name:<16} {renderer:<8} {raw:8.2f} {rendered:9.2f} {rendered - raw:7.2f}")
    print(f"added by render(): {min(added):.2f} to {max(added):.2f} ms, "
          f"median {numpy.median(added):.2f}")


if __name__ == "__main__":
    main()
