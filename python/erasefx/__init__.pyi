# Type stubs of the erasefx package: its functions as they are called. The
# renderer and ease names are literal types and pictures are uint8 arrays,
# so a type checker refuses renderer="rgb", ease="bounce" or a float picture.
from typing import Iterable, Iterator, List, Literal, NamedTuple, Sequence, Tuple, Union

import numpy
import numpy.typing

TransitionKey = Union[str, int]
#: An H x W x 3 RGB picture (H x W x 4 packed pixels for render_packed).
Picture = numpy.typing.NDArray[numpy.uint8]
#: A picture, a clip (any iterable of pictures), or an N x H x W x 3 batch.
Pictures = Union[Picture, Iterable[Picture]]
Planes = Sequence[Picture]
_Renderer = Literal["planar", "packed"]
_Ease = Literal["linear", "in-quad", "out-quad", "in-out-quad", "in-cubic", "out-cubic",
               "in-out-cubic", "in-sine", "out-sine", "in-out-sine"]

class Transition(NamedTuple):
    index: int  # type: ignore[assignment]  # (shadows tuple.index, as the field has always done)
    name: str
    identifier: str

EASES: Tuple[_Ease, ...]
RENDERERS: Tuple[_Renderer, ...]

def transitions() -> List[Transition]: ...
def category() -> str: ...
def render(transition: TransitionKey, a: Picture, b: Picture, t: float,
           renderer: _Renderer = "planar", *, ease: _Ease = "linear") -> Picture: ...
def frames(transition: TransitionKey, a: Pictures, b: Pictures, n: int,
           renderer: _Renderer = "planar", *, ease: _Ease = "linear") -> Iterator[Picture]: ...
def render_planar(transition: TransitionKey, out: Planes, a: Planes, b: Planes,
                  position: float, duration: float) -> None: ...
def render_packed(transition: TransitionKey, out: Picture, a: Picture,
                  b: Picture, position: float, duration: float) -> None: ...
