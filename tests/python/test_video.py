"""frames() feeding a real writer: a short mp4 written with PyAV and read
back, the use the generator is for."""

import numpy
import pytest

import erasefx
from media import make_picture

av = pytest.importorskip("av")

HEIGHT, WIDTH, FRAMES = 48, 64, 12


def encoder():
    for name in ("libx264", "mpeg4"):
        try:
            av.codec.Codec(name, "w")
            return name
        except Exception:
            continue
    pytest.skip("no mp4 video encoder in this PyAV")


def test_a_transition_written_to_mp4_reads_back_frame_for_frame(tmp_path):
    a, b = make_picture(HEIGHT, WIDTH, 11), make_picture(HEIGHT, WIDTH, 12)[::-1]
    path = tmp_path / "push.mp4"
    with av.open(str(path), "w") as container:
        stream = container.add_stream(encoder(), rate=25)
        stream.width, stream.height, stream.pix_fmt = WIDTH, HEIGHT, "yuv420p"
        for picture in erasefx.frames("Push", a, b, FRAMES, ease="in-out-sine"):
            container.mux(stream.encode(av.VideoFrame.from_ndarray(picture, format="rgb24")))
        container.mux(stream.encode())

    with av.open(str(path)) as container:
        decoded = [frame.to_ndarray(format="rgb24") for frame in container.decode(video=0)]
    assert len(decoded) == FRAMES
    assert all(frame.shape == (HEIGHT, WIDTH, 3) for frame in decoded)
    # lossy, but the clip starts on a and ends on b, far from the other
    def distance(x, y):
        return numpy.abs(x.astype(int) - y.astype(int)).mean()
    assert distance(decoded[0], a) * 3 < distance(decoded[0], b)
    assert distance(decoded[-1], b) * 3 < distance(decoded[-1], a)
    middle = decoded[FRAMES // 2]
    assert distance(middle, a) > distance(decoded[0], a) and distance(middle, b) > distance(decoded[-1], b)
