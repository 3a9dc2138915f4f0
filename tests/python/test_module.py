"""The erasefx Python module against the erasefx command: the same pictures
in, the same bytes out, for every transition and both renderers; the raw
renderers on frames of the caller's own layout; and the errors bad input
gets."""

import inspect
import pydoc
import sys
import threading
import time

import numpy
import pytest

import erasefx
from media import (make_picture, random_transitions, read_ppm, read_y4m, run_command, write_ppm,
                   write_y4m)

NAMES = [t.name for t in erasefx.transitions()]
RENDERERS = ["planar", "packed"]

# Odd on both sides, and below 1000 pixels, where no renderer goes parallel:
# Wind and CrossZoom then draw from one thread's random sequence only.
HEIGHT, WIDTH = 23, 37


def in_fresh_thread(render):
    """Runs a render on a new thread, whose random sequence starts where the
    command's main thread starts it."""
    result = {}

    def run():
        try:
            result["value"] = render()
        except BaseException as error:  # re-raised on the caller's thread
            result["error"] = error

    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
    if "error" in result:
        raise result["error"]
    return result["value"]


@pytest.fixture(scope="module")
def pictures(tmp_path_factory):
    folder = tmp_path_factory.mktemp("pictures")
    a, b = make_picture(HEIGHT, WIDTH, 1), make_picture(HEIGHT, WIDTH, 2)[::-1, ::-1]
    write_ppm(folder / "a.ppm", a)
    write_ppm(folder / "b.ppm", b)
    return folder, a, b


def test_records_are_the_table():
    records = erasefx.transitions()
    assert [r.index for r in records] == list(range(16))
    assert records[11] == (11, "Linear Wipe", "FD4A4891-4E1C-4e05-B290-8195CC55E8C5")
    assert records[7].name == "Roll_right_top"
    assert erasefx.category() == "erase type"


@pytest.mark.parametrize("renderer", RENDERERS)
@pytest.mark.parametrize("name", NAMES)
def test_render_equals_the_command(pictures, name, renderer):
    folder, a, b = pictures
    out = folder / f"{name.replace(' ', '_')}-{renderer}.ppm"
    run_command("render", name, "--from", folder / "a.ppm", "--to", folder / "b.ppm",
                "--at", "0.37", "--renderer", renderer, "-o", out)
    # a and b go in as views (b flipped, a a column slice): any layout is taken
    wide = numpy.zeros((HEIGHT, WIDTH + 5, 3), numpy.uint8)
    wide[:, :WIDTH] = a
    drawn = in_fresh_thread(lambda: erasefx.render(name, wide[:, :WIDTH], b, 0.37, renderer))
    assert drawn.shape == (HEIGHT, WIDTH, 3) and drawn.dtype == numpy.uint8
    numpy.testing.assert_array_equal(drawn, read_ppm(out))


@pytest.mark.parametrize("name,renderer,ease,t", [
    ("Bar", "planar", "in-quad", 0.37),
    ("Push", "packed", "out-sine", 0.8),
    ("Linear Wipe", "packed", "in-out-cubic", 0.3),
    ("Roll", "planar", "in-out-quad", 0.7),
    ("Blind", "planar", "in-cubic", 0),
    ("DoorWay", "packed", "out-quad", 1),
])
def test_render_at_an_eased_t_equals_the_command(pictures, name, renderer, ease, t):
    folder, a, b = pictures
    out = folder / f"at-{name.replace(' ', '_')}-{renderer}-{ease}.ppm"
    run_command("render", name, "--from", folder / "a.ppm", "--to", folder / "b.ppm",
                "--at", t, "--ease", ease, "--renderer", renderer,
                "-o", out)
    numpy.testing.assert_array_equal(erasefx.render(name, a, b, t, renderer, ease=ease),
                                     read_ppm(out))


@pytest.mark.parametrize("ease,t,linear_t", [
    ("in-quad", 0.5, 0.25),
    ("out-quad", 0.5, 0.75),
    ("in-cubic", 0.5, 0.125),
    ("out-cubic", 0.5, 0.875),
])
def test_render_eases_t_before_drawing(pictures, ease, t, linear_t):
    _, a, b = pictures
    numpy.testing.assert_array_equal(erasefx.render("Linear Wipe", a, b, t, ease=ease),
                                     erasefx.render("Linear Wipe", a, b, linear_t))


@pytest.mark.parametrize("renderer", RENDERERS)
@pytest.mark.parametrize("name", NAMES)
def test_render_equals_the_command_on_a_picture_drawn_on_worker_threads(tmp_path, name, renderer):
    """120 x 160 is above DoorWay's and CrossZoom's thresholds, where their
    packed renderers go parallel; by the host layer's drawing rule Wind and
    CrossZoom draw the command's frame too."""
    a, b = make_picture(120, 160, 7), make_picture(120, 160, 8)[:, ::-1]
    write_ppm(tmp_path / "a.ppm", a)
    write_ppm(tmp_path / "b.ppm", b)
    run_command("render", name, "--from", tmp_path / "a.ppm", "--to", tmp_path / "b.ppm",
                "--at", "0.8", "--renderer", renderer, "-o", tmp_path / "out.ppm")
    numpy.testing.assert_array_equal(erasefx.render(name, a, b, 0.8, renderer),
                                     read_ppm(tmp_path / "out.ppm"))


@pytest.mark.parametrize("renderer", RENDERERS)
@pytest.mark.parametrize("name", sorted(random_transitions()))
def test_one_request_gives_one_picture_on_every_call_and_thread(name, renderer):
    """Wind and CrossZoom, which draw random numbers: the same frame again on
    this thread, on another, and from frames() twice."""
    a, b = make_picture(120, 160, 3), make_picture(120, 160, 4)
    first = erasefx.render(name, a, b, 0.4, renderer, ease="in-out-sine")
    numpy.testing.assert_array_equal(erasefx.render(name, a, b, 0.4, renderer, ease="in-out-sine"),
                                     first)
    numpy.testing.assert_array_equal(
        in_fresh_thread(lambda: erasefx.render(name, a, b, 0.4, renderer, ease="in-out-sine")), first)
    runs = [list(erasefx.frames(name, a, b, 4, renderer)) for _ in range(2)]
    for one, other in zip(*runs):
        numpy.testing.assert_array_equal(one, other)


@pytest.mark.parametrize("transition,index", [
    ("Linear Wipe", 11), ("linear_wipe", 11), ("LINEAR WIPE", 11), ("linear-wipe", 11),
    ("Linear-Wipe", 11), ("linearwipe", 11), ("11", 11), (11, 11), (numpy.int64(11), 11),
    ("roll-right-top", 7), ("Roll Right Top", 7), ("moverect-1", 9), ("MOVE_RECT 2", 10),
    ("erase-slide", 1), ("door way", 14), ("cross_zoom", 15),
])
def test_transitions_are_found_as_every_door_finds_them(pictures, transition, index):
    """Any case, with blanks, underscores and hyphens aside, as the command
    and the GStreamer element take the names."""
    _, a, b = pictures
    numpy.testing.assert_array_equal(
        in_fresh_thread(lambda: erasefx.render(transition, a, b, 0.5, "packed")),
        in_fresh_thread(lambda: erasefx.render(index, a, b, 0.5, "packed")))
    assert len(list(erasefx.frames(transition, a, b, 2))) == 2


# Even and odd sizes on either side, from one pixel up to beyond 320 x 240,
# where the colour conversions spread their rows over threads.
@pytest.mark.parametrize("renderer", RENDERERS)
@pytest.mark.parametrize("height,width", [(1, 1), (1, 2), (2, 1), (2, 2), (3, 3), (2, 5),
                                          (480, 640), (481, 641), (480, 641), (481, 640)])
def test_render_equals_the_command_at_every_size(tmp_path, height, width, renderer):
    a, b = make_picture(height, width, 13), make_picture(height, width, 14)[::-1]
    write_ppm(tmp_path / "a.ppm", a)
    write_ppm(tmp_path / "b.ppm", b)
    run_command("render", "Linear Wipe", "--from", tmp_path / "a.ppm", "--to", tmp_path / "b.ppm",
                "--at", "0.55", "--renderer", renderer,
                "-o", tmp_path / "out.ppm")
    wide = numpy.zeros((height, width + 3, 3), numpy.uint8)  # a as rows with gaps between
    wide[:, :width] = a
    numpy.testing.assert_array_equal(erasefx.render("Linear Wipe", wide[:, :width], b, 0.55, renderer),
                                     read_ppm(tmp_path / "out.ppm"))


# ease None: neither side names one, so both take their default.
@pytest.mark.parametrize("name,renderer,ease", [
    ("Bar", "planar", None),
    ("Push", "packed", None),
    ("Bar", "planar", "in-quad"),
    ("Push", "packed", "out-cubic"),
    ("Roll", "planar", "in-out-sine"),
    ("Linear Wipe", "packed", "in-out-quad"),
])
def test_frames_equal_the_commands_whole_transition(pictures, name, renderer, ease):
    folder, a, b = pictures
    pattern = folder / f"{name.replace(' ', '_')}-{renderer}-{ease}-%02d.ppm"
    eased = {} if ease is None else {"ease": ease}
    run_command("render", name, "--from", folder / "a.ppm", "--to", folder / "b.ppm",
                "--frames", 6, "--renderer", renderer, "-o", pattern,
                *(["--ease", ease] if ease else []))
    drawn = list(erasefx.frames(name, a, b, 6, renderer=renderer, **eased))
    assert len(drawn) == 6
    for step, frame in enumerate(drawn):
        numpy.testing.assert_array_equal(frame, read_ppm(str(pattern) % step), err_msg=f"frame {step}")


@pytest.mark.parametrize("batch", [False, True])
def test_frames_take_clips_frame_by_frame(pictures, batch):
    """A clip is any iterable of pictures, an N x H x W x 3 array among them."""
    _, a, b = pictures
    clip = numpy.stack([a, b, a]) if batch else [a, b, a]
    drawn = list(erasefx.frames("Erase_slide", clip, b, 3, renderer="packed"))
    # the middle frame is drawn from the clip's middle frame, b, onto b
    numpy.testing.assert_array_equal(
        drawn[1], erasefx._erasefx.render_frame("Erase_slide", b, b, 1.0, 2.0, "packed"))
    with pytest.raises(ValueError, match="a has only 3 frames; 4 are needed"):
        list(erasefx.frames("Erase_slide", clip, b, 4))


@pytest.mark.parametrize("ease,positions", [
    ("linear", [0, 1, 2, 3, 4]),
    ("in-quad", [0, 0.25, 1, 2.25, 4]),
    ("out-quad", [0, 1.75, 3, 3.75, 4]),
    ("in-cubic", [0, 0.0625, 0.5, 1.6875, 4]),
    ("in-out-cubic", [0, 0.25, 2, 3.75, 4]),
])
def test_easings_place_the_frames(ease, positions):
    assert erasefx._erasefx.frame_positions(ease, 5) == positions


@pytest.mark.parametrize("ease", erasefx.EASES)
def test_every_easing_runs_from_start_to_end_without_turning_back(ease):
    positions = erasefx._erasefx.frame_positions(ease, 9)
    assert positions[0] == 0 and positions[-1] == 8
    assert all(p <= q for p, q in zip(positions, positions[1:]))


def test_frames_with_an_easing_draw_at_the_eased_positions(pictures):
    _, a, b = pictures
    drawn = list(erasefx.frames("Blind", a, b, 5, ease="in-quad"))
    numpy.testing.assert_array_equal(
        drawn[2], erasefx._erasefx.render_frame("Blind", a, b, 1.0, 4.0, "planar"))


# The raw renderers, on frames in the command's own layouts: a planar render
# of y4m clips is the planar renderer on the clip's planes, and a packed
# render hands the renderer B, G, R, A pixels stored bottom row first.

def yuv_planes(height, width, seed):
    rng = numpy.random.default_rng(seed)
    ch, cw = (height + 1) // 2, (width + 1) // 2
    return (rng.integers(16, 236, (height, width), numpy.uint8),
            rng.integers(16, 241, (ch, cw), numpy.uint8),
            rng.integers(16, 241, (ch, cw), numpy.uint8))


def padded(planes, pad):
    """The same planes as column slices of wider arrays: rows pad bytes apart
    beyond their width, and the last row's padding inside the memory."""
    views = []
    for plane in planes:
        rows, cols = plane.shape
        wide = numpy.full((rows, cols + pad), 7, numpy.uint8)
        wide[:, :cols] = plane
        views.append(wide[:, :cols])
    return tuple(views)


@pytest.mark.parametrize("name", ["Erase", "Roll", "Turn", "DoorWay", "Flash"])
def test_render_planar_equals_the_commands_planar_render_of_clips(tmp_path, name):
    a, b = yuv_planes(HEIGHT, WIDTH, 3), yuv_planes(HEIGHT, WIDTH, 4)
    write_y4m(tmp_path / "a.y4m", a)
    write_y4m(tmp_path / "b.y4m", b)
    run_command("render", name, "--from", tmp_path / "a.y4m", "--to", tmp_path / "b.y4m",
                "--at", "0.6", "-o", tmp_path / "out.y4m")
    out = padded(tuple(numpy.zeros_like(p) for p in a), 9)
    erasefx.render_planar(name, out, padded(a, 9), padded(b, 9), 0.6, 1.0)
    for drawn, expected in zip(out, read_y4m(tmp_path / "out.y4m")):
        numpy.testing.assert_array_equal(drawn, expected)


def bgra_bottom_up(rgb):
    bgra = numpy.empty(rgb.shape[:2] + (4,), numpy.uint8)
    bgra[..., :3] = rgb[..., ::-1]
    bgra[..., 3] = 255
    return numpy.ascontiguousarray(bgra[::-1])


@pytest.mark.parametrize("name", ["Push", "Linear Wipe", "MoveRect_1", "Roll_right_top"])
def test_render_packed_equals_the_commands_packed_render(pictures, name):
    folder, a, b = pictures
    out_path = folder / f"raw-{name.replace(' ', '_')}.ppm"
    run_command("render", name, "--from", folder / "a.ppm", "--to", folder / "b.ppm",
                "--at", "0.45", "--format", "rgb", "-o", out_path)
    out = numpy.zeros((HEIGHT, WIDTH, 4), numpy.uint8)
    erasefx.render_packed(name, out, bgra_bottom_up(a), bgra_bottom_up(b), 0.45, 1.0)
    numpy.testing.assert_array_equal(out[::-1, :, 2::-1], read_ppm(out_path))


@pytest.mark.parametrize("name", ["DoorWay", "Turn", "Erase"])
def test_render_planar_writes_no_byte_outside_the_planes_whole_rows(name):
    """DoorWay and Turn clear whole rows, padding included: the padding is
    theirs to write, and not one byte beyond it."""
    height, width = 6, 10
    canvas = numpy.full((height + 2, width + 4), 99, numpy.uint8)  # Y rows between guard rows
    chroma = numpy.full((2 * 3 + 3, 5 + 2), 99, numpy.uint8)       # U, V with guard rows
    y = canvas[1:height + 1, :width]
    u, v = chroma[1:4, :5], chroma[5:8, :5]
    source = yuv_planes(height, width, 9)
    a = padded(source[:1], 4)[0], padded(source[1:2], 2)[0], padded(source[2:3], 2)[0]
    erasefx.render_planar(name, (y, u, v), a, a, 0.5, 1.0)
    assert (y != 99).any()
    if name != "Erase":  # cleared to video black, padding and all
        assert (canvas[1:height + 1, width:] == 16).all()
    assert (canvas[0] == 99).all() and (canvas[height + 1] == 99).all()
    assert (chroma[0] == 99).all() and (chroma[4] == 99).all() and (chroma[8] == 99).all()


def longest_stall_during_a_render(a, b):
    """The longest time the calling thread went without running while
    another thread rendered."""
    done = threading.Event()
    worker = threading.Thread(target=lambda: (erasefx.render("Roll", a, b, 0.5), done.set()))
    longest, last = 0.0, time.perf_counter()
    worker.start()
    while not done.is_set():
        now = time.perf_counter()
        longest, last = max(longest, now - last), now
    worker.join()
    return longest


def test_renders_run_in_parallel_threads():
    """While one thread renders, the others keep running: the GIL is released.
    A held GIL stalls the caller for the whole render every time; a busy
    machine may stall it now and then, so one of three tries must pass."""
    a, b = make_picture(2160, 3840, 5), make_picture(2160, 3840, 6)
    started = time.perf_counter()
    erasefx.render("Roll", a, b, 0.5)
    alone = time.perf_counter() - started
    interval = sys.getswitchinterval()
    sys.setswitchinterval(0.0005)  # a waiting thread gets the GIL within half a millisecond
    try:
        stalls = []
        for _ in range(3):
            stalls.append(longest_stall_during_a_render(a, b))
            if stalls[-1] < alone / 2:
                break
    finally:
        sys.setswitchinterval(interval)
    assert min(stalls) < alone / 2, f"the main thread stalled {min(stalls):.3f} s of a {alone:.3f} s render"


A = numpy.zeros((4, 6, 3), numpy.uint8)
PLANES = (numpy.zeros((4, 6), numpy.uint8), numpy.zeros((2, 3), numpy.uint8), numpy.zeros((2, 3), numpy.uint8))
PACKED = numpy.zeros((4, 6, 4), numpy.uint8)


def read_only(array):
    view = array.view()
    view.flags.writeable = False
    return view


@pytest.mark.parametrize("call,error,message", [
    (lambda: erasefx.render("Nope", A, A, 0.5), KeyError, "transition"),
    (lambda: erasefx.render(16, A, A, 0.5), KeyError, 'unknown transition "16" (one of Erase, '),
    (lambda: erasefx.render(-1, A, A, 0.5), KeyError, 'unknown transition "-1"'),
    (lambda: erasefx.render(2.0, A, A, 0.5), TypeError, "transition must be"),
    (lambda: erasefx.render(True, A, A, 0.5), TypeError, "transition must be"),
    (lambda: erasefx.render("Bar", A.astype(numpy.float32), A, 0.5), TypeError, "a must have dtype uint8"),
    (lambda: erasefx.render("Bar", A, A.tolist(), 0.5), TypeError, "b must be a numpy array"),
    (lambda: erasefx.render("Bar", A[..., 0], A, 0.5), ValueError, "a must have 3 dimensions"),
    (lambda: erasefx.render("Bar", A, numpy.zeros((4, 6, 4), numpy.uint8), 0.5), ValueError, "b must be H x W x 3"),
    (lambda: erasefx.render("Bar", A, A[:3], 0.5), ValueError, "b is 3 x 6 but a is 4 x 6"),
    (lambda: erasefx.render("Bar", A[:, :0], A[:, :0], 0.5), ValueError, "a is empty"),
    (lambda: erasefx.render("Bar", numpy.lib.stride_tricks.as_strided(A, (1, 2 ** 20 + 1, 3), (0, 0, 1)), A, 0.5),
     ValueError, "at most 1048576"),
    (lambda: erasefx.render("Bar", A, A, float("nan")), ValueError, "t must be finite"),
    (lambda: erasefx.render("Bar", A, A, float("inf")), ValueError, "t must be finite"),
    (lambda: erasefx.render("Bar", A, A, "0.5"), TypeError, "t must be a number"),
    (lambda: erasefx.render("Bar", A, A, -0.01), ValueError, "t must be a fraction from 0 to 1, not -0.01"),
    (lambda: erasefx.render("Bar", A, A, 1.5), ValueError, "t must be a fraction from 0 to 1, not 1.5"),
    (lambda: erasefx.render("Bar", A, A, 0.5, ease="bounce"), ValueError, 'unknown ease "bounce" (one of linear, in-quad'),
    (lambda: erasefx.render("Bar", A, A, 0.5, "yuv"), ValueError, 'unknown renderer "yuv" (one of planar, packed)'),
    (lambda: erasefx.render("Bar", A, A, 0.5, renderer=None), TypeError, "renderer must be a str, not NoneType"),
    (lambda: erasefx.render("Bar", A, A, 0.5, ease=3), TypeError, "ease must be a str, not int"),
    (lambda: erasefx.render("Bar", A, A, 0.5, "planar", "in-quad"), TypeError,
     "ease is passed by name only: ease='in-quad'"),
    (lambda: erasefx.render("Bar", A, A, 0.5, "planar", A), TypeError, "ease is passed by name only: ease=..."),
    (lambda: erasefx.render("Bar", A, A), TypeError, "missing 1 required positional argument: 't'"),
    (lambda: erasefx.render("Bar", A, A, 0.5, easing="in-quad"), TypeError, "unexpected keyword argument 'easing'"),
    (lambda: erasefx.frames("Bar", A, A, 1), ValueError, "n must be at least 2"),
    (lambda: erasefx.frames("Bar", A, A, 2.5), TypeError, "n must be an int, not float"),
    (lambda: erasefx.frames("Bar", A, A, True), TypeError, "n must be an int, not bool"),
    (lambda: erasefx.frames("Bar", A, A, 5, 3), TypeError, "renderer must be a str, not int"),
    (lambda: erasefx.frames("Bar", A, A, 5, "yuv"), ValueError, 'unknown renderer "yuv" (one of planar, packed)'),
    (lambda: erasefx.frames("Bar", A, A, 5, "planar", "in-quad"), TypeError, "ease is passed by name only: ease='in-quad'"),
    (lambda: erasefx.frames("Bar", A, A, 5, renderer=1), TypeError, "renderer must be a str, not int"),
    (lambda: erasefx.frames("Bar", A, A, 5, ease="bounce"), ValueError, 'unknown ease "bounce"'),
    (lambda: erasefx.frames("Nope", A, A, 5), KeyError, "transition"),
    (lambda: erasefx.frames("Bar", A[:, :, :2], A, 5), ValueError, "a must be H x W x 3"),
    (lambda: erasefx.frames("Bar", A, 7, 5), TypeError, "b must be a picture"),
    (lambda: erasefx.render_planar("Bar", PLANES[:2], PLANES, PLANES, 0, 1), ValueError, "out must hold 3 planes"),
    (lambda: erasefx.render_planar("Bar", A, PLANES, PLANES, 0, 1), TypeError, "out must be a (Y, U, V) tuple"),
    (lambda: erasefx.render_planar("Bar", PLANES, (PLANES[0], PLANES[1], PLANES[0]), PLANES, 0, 1),
     ValueError, "a[2] (V) has shape (4, 6)"),
    (lambda: erasefx.render_planar("Bar", PLANES, PLANES, (PLANES[0], PLANES[1].astype(numpy.int16), PLANES[2]), 0, 1),
     TypeError, "b[1] (U) must have dtype uint8"),
    (lambda: erasefx.render_planar("Bar", (PLANES[0][:, ::2],) + PLANES[1:], PLANES, PLANES, 0, 1),
     ValueError, "out[0] (Y) must have its columns adjacent"),
    (lambda: erasefx.render_planar("Bar", (PLANES[0][::-1],) + PLANES[1:], PLANES, PLANES, 0, 1),
     ValueError, "out[0] (Y) has a row stride of -6"),
    (lambda: erasefx.render_planar("Bar", (read_only(PLANES[0]),) + PLANES[1:], PLANES, PLANES, 0, 1),
     ValueError, "out[0] (Y) is read-only"),
    (lambda: erasefx.render_planar("Bar", PLANES, padded(PLANES, 2), PLANES, 0, 1),
     ValueError, "a has row strides"),
    (lambda: erasefx.render_planar("Bar", PLANES, PLANES, PLANES, 0, 0), ValueError, "duration must be positive"),
    (lambda: erasefx.render_planar("Bar", PLANES, PLANES, PLANES, float("nan"), 1), ValueError, "position must be finite"),
    (lambda: erasefx.render_packed("Bar", PACKED, PACKED, numpy.zeros((4, 5, 4), numpy.uint8), 0, 1), ValueError, "b is 4 x 5 but out is 4 x 6"),
    (lambda: erasefx.render_packed("Bar", PACKED[::-1], PACKED, PACKED, 0, 1), ValueError, "out must have rows of exactly"),
    (lambda: erasefx.render_packed("Bar", read_only(PACKED), PACKED, PACKED, 0, 1), ValueError, "out is read-only"),
    (lambda: erasefx.render_packed("Bar", PACKED, A, PACKED, 0, 1), ValueError, "a must be H x W x 4"),
    (lambda: erasefx.render_packed("Bar", PACKED, PACKED, PACKED, 0, -1), ValueError, "duration must be positive"),
    (lambda: erasefx.render_packed("Bar", PACKED, PACKED, PACKED, "0", 1), TypeError, "position must be a number"),
    (lambda: erasefx.render_packed("Bar", PACKED, PACKED, PACKED, 0, 1, 2), TypeError,
     "takes 6 positional arguments but 7 were given"),
])
def test_bad_input_raises_naming_the_argument(call, error, message):
    """...and never shows the arrays it was handed."""
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)
    assert "array(" not in str(raised.value) and "[[" not in str(raised.value)


PUBLIC_FUNCTIONS = [erasefx.transitions, erasefx.category, erasefx.render, erasefx.frames,
                    erasefx.render_planar, erasefx.render_packed]


@pytest.mark.parametrize("function", PUBLIC_FUNCTIONS, ids=lambda f: f.__name__)
def test_help_shows_each_argument_by_name_and_type(function):
    text = pydoc.render_doc(function, renderer=pydoc.plaintext)
    signature = inspect.signature(function)
    assert signature.return_annotation is not inspect.Signature.empty
    for parameter in signature.parameters.values():
        assert parameter.kind in (parameter.POSITIONAL_OR_KEYWORD, parameter.KEYWORD_ONLY)
        assert parameter.annotation is not inspect.Parameter.empty, parameter.name
        assert f"{parameter.name}: " in text
    assert "handle" not in text and "*args" not in text


def test_a_plane_whose_last_row_padding_lies_outside_its_memory_is_refused():
    owner = numpy.zeros((4, 8), numpy.uint8)
    y = owner[:, 2:]  # rows 8 bytes apart; the last row's padding runs 2 bytes past the end
    u = numpy.zeros((2, 3), numpy.uint8)
    with pytest.raises(ValueError, match=r"out\[0\] \(Y\) has padded rows"):
        erasefx.render_planar("Bar", (y, u, u.copy()), PLANES, PLANES, 0, 1)


def test_read_only_inputs_are_fine():
    out = numpy.zeros_like(PACKED)
    erasefx.render_packed("Flash", out, read_only(PACKED), read_only(PACKED), 0.5, 1.0)
    erasefx.render("Flash", read_only(A), read_only(A), 0.5)
