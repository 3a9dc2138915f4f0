"""The erasefx transitions on numpy arrays.

Pictures are upright H x W x 3 uint8 RGB arrays. ``render`` draws one frame
exactly as ``erasefx render --at t --ease e`` does; ``frames`` draws a whole
transition as ``erasefx render --frames n --ease e`` does; both take the
command's easings (``EASES``); ``render_planar`` and ``render_packed`` call
a transition's raw renderers on frames of your own.
Every render releases the GIL, so threads render in parallel.
"""

import collections
import itertools
import operator

import numpy

from . import _erasefx
from ._erasefx import category, render, render_packed, render_planar

__all__ = ["Transition", "transitions", "category", "render", "frames",
           "render_planar", "render_packed", "EASES"]

Transition = collections.namedtuple("Transition", "index name identifier")

EASES = tuple(_erasefx.ease_names())


def transitions():
    """The transitions of the library, in table order."""
    return [Transition(*record) for record in _erasefx.transitions()]


def _pictures(source, name, n):
    """A still is used for every frame; a clip (any iterable of pictures)
    gives frame i for frame i."""
    if isinstance(source, numpy.ndarray):
        _erasefx.check_picture(source, name)
        return itertools.repeat(source, n)
    try:
        return iter(source)
    except TypeError:
        raise TypeError(f"{name} must be a picture (numpy array) or an iterable of "
                        f"pictures, not {type(source).__name__}") from None


def frames(transition, a, b, n, ease="linear", renderer="planar"):
    """The n frames of a whole transition from a to b, as a generator.

    Frame i is drawn at position ease(i / (n - 1)) x (n - 1) of a duration
    n - 1 (with ease="linear" that is position i), which is what
    ``erasefx render --frames n --ease ease`` draws. a and b are pictures,
    or iterables of pictures (clips) of at least n frames. ``EASES`` holds
    the easings.
    """
    n = operator.index(n)
    index = _erasefx.find(transition)
    positions = _erasefx.frame_positions(ease, n)
    if renderer not in ("planar", "packed"):
        raise ValueError(f'renderer must be "planar" or "packed", not {renderer!r}')
    sources = (_pictures(a, "a", n), _pictures(b, "b", n))

    def generate():
        for step, position in enumerate(positions):
            pair = []
            for source, name in zip(sources, ("a", "b")):
                picture = next(source, None)
                if picture is None:
                    raise ValueError(f"{name} has only {step} frames; {n} are needed")
                pair.append(picture)
            yield _erasefx.render_frame(index, pair[0], pair[1], position, n - 1, renderer)

    return generate()
