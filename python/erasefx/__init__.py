"""The erasefx transitions on numpy arrays.

Pictures are upright H x W x 3 uint8 RGB arrays. ``render`` draws one frame
exactly as ``erasefx render --at t --ease e`` does; ``frames`` draws a whole
transition as ``erasefx render --frames n --ease e`` does; both take the
command's easings (``EASES``); ``render_planar`` and ``render_packed`` call
a transition's raw renderers on frames of your own.
Every render releases the GIL, so threads render in parallel.
"""

import functools
import inspect
import itertools
from typing import Iterable, Iterator, List, NamedTuple, Sequence, Tuple, Union

import numpy
import numpy.typing

try:
    from . import _erasefx
except ImportError:
    # An editable install (`pip install -e .`) leaves the source tree alone:
    # the native part and the libraries it loads are in the tree's build
    # folder, where setup.py put them.
    import importlib.util as _util
    import pathlib as _pathlib
    import sys as _sys
    _native = _pathlib.Path(__file__).resolve().parents[2] / "build" / "python-editable" / "erasefx"
    _found = sorted(_native.glob("_erasefx.*.so"))
    if not _found:
        raise
    _spec = _util.spec_from_file_location(__name__ + "._erasefx", _found[0])
    _erasefx = _util.module_from_spec(_spec)
    _sys.modules[_spec.name] = _erasefx
    _spec.loader.exec_module(_erasefx)

__all__ = ["Transition", "transitions", "category", "render", "frames",
           "render_planar", "render_packed", "EASES", "RENDERERS"]

#: A transition by name (any case; blanks, underscores and hyphens aside)
#: or by index.
TransitionKey = Union[str, int]
#: An H x W x 3 RGB picture (H x W x 4 packed pixels for render_packed).
Picture = numpy.typing.NDArray[numpy.uint8]
#: A picture, a clip (any iterable of pictures), or an N x H x W x 3 batch.
Pictures = Union[Picture, Iterable[Picture]]
#: A planar frame: its Y, U and V planes.
Planes = Sequence[Picture]



class Transition(NamedTuple):
    """A record of the library: its index, name and identifier."""
    index: int
    name: str
    identifier: str


EASES: Tuple[str, ...] = tuple(_erasefx.ease_names())
RENDERERS: Tuple[str, ...] = tuple(_erasefx.renderer_names())


def _keyword_only_by_name(function):
    """Refuses a call with more positional arguments than the function
    takes by naming the arguments that go by name only, which is what the
    extra ones usually meant to be."""
    parameters = inspect.signature(function).parameters.values()
    positional = [p.name for p in parameters if p.kind == p.POSITIONAL_OR_KEYWORD]
    by_name = [p.name for p in parameters if p.kind == p.KEYWORD_ONLY]

    @functools.wraps(function)
    def checked(*args, **kwargs):
        if len(args) > len(positional):
            extra = args[len(positional)]
            shown = repr(extra) if isinstance(extra, (str, int, float)) else "..."
            raise TypeError(
                f"{function.__name__}() takes {len(positional)} arguments by position "
                f"({', '.join(positional)}), not {len(args)}; "
                f"{' and '.join(by_name)} {'is' if len(by_name) == 1 else 'are'} "
                f"passed by name only: {by_name[0]}={shown}")
        return function(*args, **kwargs)

    return checked


def transitions() -> List[Transition]:
    """The transitions of the library, in table order."""
    return [Transition(*record) for record in _erasefx.transitions()]


def category() -> str:
    """The library's category, "erase type"."""
    return _erasefx.category()


@_keyword_only_by_name
def render(transition: TransitionKey, a: numpy.ndarray, b: numpy.ndarray, t: float,
           renderer: str = "planar", *, ease: str = "linear") -> numpy.ndarray:
    """One frame at progress t (0 to 1) from picture a to picture b.

    The same bytes as ``erasefx render --at t --ease ease --renderer
    renderer`` writes from the same two pictures, on every call: a and b
    are H x W x 3 uint8 RGB arrays of one size, upright, of any layout; the
    result is a new one. ``ease`` is one of ``EASES``.
    """
    return _erasefx.render(transition, a, b, t, renderer, ease)


def _pictures(source, name, n):
    """A still is used for every frame; a clip (any iterable of pictures,
    an N x H x W x 3 batch array among them) gives frame i for frame i."""
    if isinstance(source, numpy.ndarray) and source.ndim != 4:
        _erasefx.check_picture(source, name)
        return itertools.repeat(source, n)
    try:
        return iter(source)
    except TypeError:
        raise TypeError(f"{name} must be a picture (numpy array) or an iterable of "
                        f"pictures, not {type(source).__name__}") from None


@_keyword_only_by_name
def frames(transition: TransitionKey, a: Pictures, b: Pictures, n: int,
           renderer: str = "planar", *, ease: str = "linear") -> Iterator[numpy.ndarray]:
    """The n frames of a whole transition from a to b, as a generator.

    Frame i is drawn at position ease(i / (n - 1)) x (n - 1) of a duration
    n - 1 (with ease="linear" that is position i), which is what
    ``erasefx render --frames n --ease ease`` draws, the same on every
    call. a and b are pictures, or clips of at least n frames: iterables of
    pictures, or N x H x W x 3 batch arrays. ``renderer`` and ``ease`` go as
    in ``render``; ``EASES`` holds the easings.
    """
    index = _erasefx.find(transition)
    positions = _erasefx.frame_positions(ease, n)
    _erasefx.check_renderer(renderer)
    sources = (_pictures(a, "a", len(positions)), _pictures(b, "b", len(positions)))

    def generate():
        for step, position in enumerate(positions):
            pair = []
            for source, name in zip(sources, ("a", "b")):
                picture = next(source, None)
                if picture is None:
                    raise ValueError(f"{name} has only {step} frames; {len(positions)} "
                                     f"are needed")
                pair.append(picture)
            yield _erasefx.render_frame(index, pair[0], pair[1], position,
                                        len(positions) - 1, renderer)

    return generate()


def render_planar(transition: TransitionKey, out: Planes, a: Planes, b: Planes,
                  position: float, duration: float) -> None:
    """The raw planar renderer: draws into out from a to b at position of
    duration.

    out, a and b are (Y, U, V) tuples of 2-D uint8 arrays of a 4:2:0 frame,
    sharing their row strides (V has U's); rows may be padded. out shares
    no memory with a or b.
    """
    _erasefx.render_planar(transition, out, a, b, position, duration)


def render_packed(transition: TransitionKey, out: numpy.ndarray, a: numpy.ndarray,
                  b: numpy.ndarray, position: float, duration: float) -> None:
    """The raw packed renderer: draws into out from a to b at position of
    duration.

    out, a and b are C-contiguous H x W x 4 uint8 arrays of one size in
    memory-row order: row 0 is the bottom row of the picture. out shares no
    memory with a or b.
    """
    _erasefx.render_packed(transition, out, a, b, position, duration)
