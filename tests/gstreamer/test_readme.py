"""The GStreamer guide's pipelines (docs/gstreamer.md), run as written in
a scratch folder, one after the other as a user types them (the windowed
one with fakesink for autovideosink, since the tests have no display), then
its Python program
(with fakesink for autovideosink and autoaudiosink), and what they wrote."""

import os
import re
import subprocess
import sys
from pathlib import Path

import numpy
import pytest

GUIDE = Path(__file__).resolve().parents[2] / "docs" / "gstreamer.md"
TIMEOUT = 300


def section_blocks(language="sh"):
    return re.findall(rf"```{language}\n(.*?)```", GUIDE.read_text(), re.S)


@pytest.fixture(scope="module")
def ran(tmp_path_factory):
    """The folder the README's pipelines ran in."""
    build = os.environ.get("ERASEFX_BUILD_DIR")
    if not build:
        pytest.skip("ctest passes the build folder")
    folder = tmp_path_factory.mktemp("readme")
    script = "set -euo pipefail\n"
    for block in section_blocks():
        script += block.replace("$PWD/build/release", build).replace("autovideosink", "fakesink")
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("GST_PLUGIN_PATH", "FREI0R_PATH", "ERASEFX_PLUGIN")}
    result = subprocess.run(["bash", "-c", script], cwd=folder, env=environment,
                            capture_output=True, text=True, timeout=TIMEOUT,
                            stdin=subprocess.DEVNULL)
    assert result.returncode == 0, f"{script}\n{result.stdout}\n{result.stderr}"
    return folder


@pytest.fixture(scope="module")
def played(ran):
    """What the README's Python program printed, run where the pipelines
    ran, with the plugin folder the README exports."""
    (program,) = section_blocks("python")
    program = program.replace("autovideosink", "fakesink").replace("autoaudiosink", "fakesink")
    environment = {k: v for k, v in os.environ.items() if k != "ERASEFX_PLUGIN"}
    environment["GST_PLUGIN_PATH"] = str(Path(os.environ["ERASEFX_BUILD_DIR"]) / "gstreamer")
    result = subprocess.run([sys.executable, "-c", program], cwd=ran, env=environment,
                            capture_output=True, text=True, timeout=TIMEOUT,
                            stdin=subprocess.DEVNULL)
    assert result.returncode == 0, f"{program}\n{result.stdout}\n{result.stderr}"
    return result.stdout


def test_the_section_has_the_pipelines_the_tests_check():
    blocks = section_blocks()
    assert len(blocks) == 6
    assert sum("autovideosink" in block for block in blocks) == 1


def gray_frames(path, width, height):
    """Every frame of a clip as 8-bit luma, decoded by ffmpeg."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-f", "rawvideo",
                          "-pix_fmt", "gray", "-s", f"{width}x{height}", "-"],
                         capture_output=True, check=True, timeout=TIMEOUT).stdout
    return numpy.frombuffer(raw, numpy.uint8).reshape(-1, height, width).astype(int)


def test_test_patterns_give_one_picture_per_frame(ran):
    assert len(list(ran.glob("push-*.png"))) == 75


def test_b_follows_a_through_the_transition(ran):
    out = gray_frames(ran / "ab.webm", 640, 360)
    a = gray_frames(ran / "a.mp4", 640, 360)
    b = gray_frames(ran / "b.mkv", 640, 360)  # 30 fps: frame n is at n / 30 s
    assert len(out) == 4 * 25 + 4 * 25  # A's four seconds, then all of B

    def close(x, y):
        return numpy.abs(x - y).mean() < 6  # through the encoder's losses

    assert close(out[50], a[50]) and not close(out[50], b[0])
    assert close(out[99], a[99])
    assert close(out[150], b[60]) and not close(out[150], a[100])  # B at 2 s
    assert close(out[180], b[96])  # B at 3.2 s
    middle = out[112]  # half a second into DoorWay
    assert not close(middle, a[112]) and not close(middle, b[15])


def test_a_still_frame_is_written(ran):
    data = (ran / "wipe.png").read_bytes()
    assert data.startswith(b"\x89PNG")


def stream_facts(path):
    """(codec, frames) of each stream, counted by ffprobe."""
    listing = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                              "stream=codec_name,nb_read_frames", "-of", "csv=p=0", str(path)],
                             capture_output=True, text=True, check=True, timeout=TIMEOUT).stdout
    return [tuple(line.split(",")) for line in listing.split()]


def test_two_clips_with_sound_are_joined_with_picture_and_sound(ran):
    """one.mp4's 6 s less the overlap, then all of two.mkv's 4 s: 9 s of
    25 fps VP8 beside Vorbis sound of the same length."""
    (video, video_frames), (audio, _) = stream_facts(ran / "joined.webm")
    assert (video, int(video_frames), audio) == ("vp8", 9 * 25, "vorbis")
    sound = subprocess.run(["ffmpeg", "-v", "error", "-i", str(ran / "joined.webm"), "-map", "0:a",
                            "-f", "s16le", "-ac", "1", "-ar", "48000", "-"],
                           capture_output=True, check=True, timeout=TIMEOUT).stdout
    assert abs(len(sound) // 2 - 9 * 48000) < 48000 // 10


def test_the_python_program_plays_from_its_seek_to_the_end(played):
    assert played.strip() == "played 4.5 s to 9.0 s"
