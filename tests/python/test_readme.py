"""The Python guide (docs/python.md), run as written: its Python examples, and
its pip steps, which install the package into a fresh environment that
then imports it from another folder and draws with the libraries the
package carries."""

import os
import re
import subprocess
import sys
from pathlib import Path

import numpy
import pytest

import erasefx

ROOT = Path(__file__).resolve().parents[2]


def examples(language):
    """The ```language blocks of the Python guide, docs/python.md."""
    section = (ROOT / "docs" / "python.md").read_text()
    return re.findall(rf"^```{language}\n(.*?)^```", section, re.S | re.M)


def write_clip(path, frames, seed):
    av = pytest.importorskip("av")
    rng = numpy.random.default_rng(seed)
    with av.open(str(path), "w") as container:
        stream = container.add_stream("libx264", rate=25)
        stream.width, stream.height, stream.pix_fmt = 64, 48, "yuv420p"
        for _ in range(frames):
            picture = rng.integers(0, 256, (48, 64, 3), numpy.uint8)
            container.mux(stream.encode(av.VideoFrame.from_ndarray(picture, format="rgb24")))
        container.mux(stream.encode())


def frame_count(path):
    import av
    with av.open(str(path)) as clip:
        return sum(1 for _ in clip.decode(video=0))


@pytest.mark.parametrize("example", examples("python"), ids=lambda code: code.split("\n")[0])
def test_python_examples_run_as_written(tmp_path, example):
    """In a folder holding the two clips the splice example names."""
    if "splice(" in example:
        write_clip(tmp_path / "a.mp4", 40, 1)
        write_clip(tmp_path / "b.mp4", 40, 2)
    result = subprocess.run([sys.executable, "-c", example], cwd=tmp_path,
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    if "splice(" in example:  # 40 + 40 frames, 25 of them mixed into one
        assert frame_count(tmp_path / "ab.mp4") == 55


# Run in the installed environment: where the module, the plug-in and the
# host libraries were loaded from, and a frame it draws.
INSTALLED_CHECK = """
import sys, numpy, erasefx
maps = {line.split()[-1] for line in open("/proc/self/maps") if line.rstrip().endswith(".so")}
print(erasefx.__file__)
print(erasefx._erasefx.plugin_path())
for name in ("liberasefx.so", "libTarn_ImageProc.so", "libQorLogger.so"):
    print(*[path for path in maps if path.endswith("/" + name)])
a = numpy.arange(6 * 8 * 3, dtype=numpy.uint8).reshape(6, 8, 3)
sys.stdout.buffer.write(erasefx.render("linear-wipe", a, a[::-1], 0.5, "packed").tobytes())
"""


def test_pip_steps_install_a_package_that_works_from_another_folder(tmp_path):
    """The README's steps from the top of the repository, with its build
    tree reused (ERASEFX_CMAKE_BUILD_DIR), under a home folder of its own."""
    build = os.environ.get("ERASEFX_BUILD_DIR")
    if not build:
        pytest.skip("ctest passes the build folder")
    home = tmp_path / "home"
    home.mkdir()
    environment = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "ERASEFX_PLUGIN")}
    environment.update(HOME=str(home), ERASEFX_CMAKE_BUILD_DIR=build, PIP_NO_INDEX="1",
                       PIP_DISABLE_PIP_VERSION_CHECK="1",
                       PATH=f"{Path(sys.executable).parent}:{os.environ['PATH']}")
    (steps,) = examples("sh")
    result = subprocess.run(["bash", "-euc", steps], cwd=ROOT, env=environment,
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr
    assert result.stdout.splitlines()[-1] == "erase type"

    python = home / "venvs" / "erasefx" / "bin" / "python"
    installed = subprocess.run([str(python), "-c", INSTALLED_CHECK], cwd=tmp_path,
                               env=environment, capture_output=True)
    assert installed.returncode == 0, installed.stderr.decode()
    lines = installed.stdout.split(b"\n", 5)
    package = Path(lines[0].decode()).parent
    assert package.parent.name == "site-packages" and home in package.parents
    assert Path(lines[1].decode()) == package / "liberasefx.so"
    assert [Path(line.decode()) for line in lines[2:5]] == [
        package / name for name in ("liberasefx.so", "libTarn_ImageProc.so", "libQorLogger.so")]
    assert (package / "__init__.pyi").is_file() and (package / "py.typed").is_file()
    a = numpy.arange(6 * 8 * 3, dtype=numpy.uint8).reshape(6, 8, 3)
    assert lines[5] == erasefx.render("linear-wipe", a, a[::-1], 0.5, "packed").tobytes()

    uninstall = subprocess.run([str(python), "-m", "pip", "uninstall", "-y", "erasefx"],
                               env=environment, capture_output=True, text=True)
    assert uninstall.returncode == 0, uninstall.stderr
    assert not package.exists()
