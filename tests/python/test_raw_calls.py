"""The raw renderers handed an output that is, or overlaps, one of their
inputs: refused with a ValueError naming the input, since the renderer would
read back what it has already drawn. Inputs that only share memory with each
other are fine. A copy that runs out of memory raises MemoryError."""

import subprocess
import sys
import textwrap

import numpy
import pytest

import erasefx

HEIGHT, WIDTH = 6, 10
RNG = numpy.random.default_rng(29)


def packed():
    return RNG.integers(0, 256, (HEIGHT, WIDTH, 4), numpy.uint8)


def strided(rows, cols, owner=None):
    """A plane of rows x cols whose rows lie 16 bytes apart (the renderers
    step through all three frames with one set of strides)."""
    owner = RNG.integers(0, 256, (rows, 16), numpy.uint8) if owner is None else owner
    return owner[:rows, :cols]


def planes():
    return (strided(HEIGHT, WIDTH), strided(HEIGHT // 2, WIDTH // 2),
            strided(HEIGHT // 2, WIDTH // 2))


def packed_out_is_a():
    a, b = packed(), packed()
    return a, a, b


def packed_out_is_b():
    a, b = packed(), packed()
    return b, a, b


def packed_out_overlaps_b():
    # out is the lower rows of a tall image, b its upper rows: one row shared
    whole = RNG.integers(0, 256, (2 * HEIGHT - 1, WIDTH, 4), numpy.uint8)
    return whole[HEIGHT - 1:], packed(), whole[:HEIGHT]


def planar_out_is_a():
    a, b = planes(), planes()
    return a, a, b


def planar_b_cut_from_out():
    # b's U and V planes are rows of out's Y plane
    out, a, b = planes(), planes(), planes()
    y = out[0].base
    return out, a, (b[0], y[:HEIGHT // 2, :WIDTH // 2], y[HEIGHT // 2:, :WIDTH // 2])


def planar_a_in_the_padding_of_out():
    # a's U plane lies in the padding of out's Y rows, which the renderers may
    # write
    out, a, b = planes(), planes(), planes()
    y = out[0].base
    return out, (a[0], y[:HEIGHT // 2, WIDTH:WIDTH + WIDTH // 2], a[2]), b


SHARED = [
    ("render_packed", packed_out_is_a, "a"),
    ("render_packed", packed_out_is_b, "b"),
    ("render_packed", packed_out_overlaps_b, "b"),
    ("render_planar", planar_out_is_a, "a"),
    ("render_planar", planar_b_cut_from_out, "b"),
    ("render_planar", planar_a_in_the_padding_of_out, "a"),
]


@pytest.mark.parametrize("transition", [t.name for t in erasefx.transitions()])
@pytest.mark.parametrize("function,arrays,name", SHARED,
                         ids=[f"{f}-{a.__name__}" for f, a, _ in SHARED])
def test_an_output_that_shares_memory_with_an_input_is_refused(transition, function,
                                                               arrays, name):
    out, a, b = arrays()
    before = [numpy.array(x, copy=True) for x in (out if isinstance(out, tuple) else (out,))]
    with pytest.raises(ValueError, match=rf"^{name} shares memory with out"):
        getattr(erasefx, function)(transition, out, a, b, 0.4, 1.0)
    after = out if isinstance(out, tuple) else (out,)
    assert all((x == y).all() for x, y in zip(before, after)), "out was written"


def test_inputs_may_share_memory_with_each_other():
    a = packed()
    out, expected = numpy.zeros_like(a), numpy.zeros_like(a)
    erasefx.render_packed("Push", out, a, a, 0.4, 1.0)
    erasefx.render_packed("Push", expected, a.copy(), a.copy(), 0.4, 1.0)
    assert (out == expected).all()
    p = planes()
    out_planes = planes()
    expected_planes = planes()
    erasefx.render_planar("Push", out_planes, p, p, 0.4, 1.0)
    copies = tuple(x.base.copy()[:x.shape[0], :x.shape[1]] for x in p)
    erasefx.render_planar("Push", expected_planes, copies, copies, 0.4, 1.0)
    assert all((x == y).all() for x, y in zip(out_planes, expected_planes))


def test_a_copy_under_a_memory_limit_raises_memory_error():
    # A picture whose pixels are not adjacent is copied before it is drawn;
    # with the address space held to what is in use, the copy cannot be made.
    script = textwrap.dedent("""
        import resource, numpy, erasefx
        wide = numpy.zeros((2000, 4000, 3), numpy.uint8)
        picture = wide[:, ::2]  # 2000 x 2000, every second pixel
        used = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (used + (4 << 20), resource.RLIM_INFINITY))
        try:
            erasefx.render("Erase", picture, picture, 0.5)
        except MemoryError:
            print("MemoryError")
        except BaseException as error:
            print(type(error).__name__, error)
    """)
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            timeout=120)
    assert result.stdout.strip() == "MemoryError", result.stdout + result.stderr
