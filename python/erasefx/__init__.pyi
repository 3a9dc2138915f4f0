# Type stubs of the erasefx package: its functions as they are called.
from typing import Iterable, Iterator, List, NamedTuple, Sequence, Tuple, Union

import numpy

TransitionKey = Union[str, int]
Pictures = Union[numpy.ndarray, Iterable[numpy.ndarray]]
Planes = Sequence[numpy.ndarray]

class Transition(NamedTuple):
    index: int  # type: ignore[assignment]  # (shadows tuple.index, as the field has always done)
    name: str
    identifier: str

EASES: Tuple[str, ...]

def transitions() -> List[Transition]: ...
def category() -> str: ...
def render(transition: TransitionKey, a: numpy.ndarray, b: numpy.ndarray, t: float,
           renderer: str = "planar", *, ease: str = "linear") -> numpy.ndarray: ...
def frames(transition: TransitionKey, a: Pictures, b: Pictures, n: int,
           ease: str = "linear", renderer: str = "planar") -> Iterator[numpy.ndarray]: ...
def render_planar(transition: TransitionKey, out: Planes, a: Planes, b: Planes,
                  position: float, duration: float) -> None: ...
def render_packed(transition: TransitionKey, out: numpy.ndarray, a: numpy.ndarray,
                  b: numpy.ndarray, position: float, duration: float) -> None: ...
