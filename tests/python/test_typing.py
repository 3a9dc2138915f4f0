"""The type stubs in a type checker's hands: mypy's stubtest finds them in
step with the module, and mypy accepts the README's examples against them
and refuses calls with arguments of the wrong types."""

import subprocess
import sys
from pathlib import Path

import pytest

from test_readme import examples

pytest.importorskip("mypy")


def run(tmp_path, *args):
    """python -m ARGS in a scratch folder, which takes mypy's cache."""
    return subprocess.run([sys.executable, "-m", *args], cwd=tmp_path, capture_output=True,
                          text=True)


def mypy(tmp_path, *files):
    return run(tmp_path, "mypy", "--ignore-missing-imports", *map(str, files))


def test_the_stubs_match_the_module(tmp_path):
    result = run(tmp_path, "mypy.stubtest", "erasefx")
    assert result.returncode == 0, result.stdout + result.stderr


def test_mypy_checks_calls_against_the_stubs(tmp_path):
    for step, example in enumerate(examples("python")):
        (tmp_path / f"example_{step}.py").write_text(example)
    (tmp_path / "wrong.py").write_text(
        "import erasefx\n"
        "picture = erasefx.render('Push', [[0]], None, 'half')\n"
        "erasefx.frames(0, picture, picture, 2.5)\n")
    checked = mypy(tmp_path, *sorted(tmp_path.glob("example_*.py")))
    assert checked.returncode == 0, checked.stdout
    refused = mypy(tmp_path, tmp_path / "wrong.py")
    assert refused.returncode == 1
    for argument in ("2 to \"render\"", "3 to \"render\"", "4 to \"render\"", "4 to \"frames\""):
        assert f"Argument {argument} has incompatible type" in refused.stdout, refused.stdout


def test_mypy_strict_refuses_unknown_names_and_pictures_that_are_not_uint8(tmp_path):
    """The renderer and ease names are literal types and pictures uint8
    arrays: a correct call passes --strict, and each wrong one is named."""
    (tmp_path / "right.py").write_text(
        "import numpy\n"
        "import erasefx\n"
        "a = numpy.zeros((4, 6, 3), numpy.uint8)\n"
        "out = erasefx.render('Push', a, a, 0.5, renderer='packed', ease='in-out-sine')\n"
        "clip = list(erasefx.frames('Wind', a, numpy.stack([a, a]), 2, 'planar', ease='linear'))\n"
        "print(out.shape, len(clip))\n")
    (tmp_path / "wrong.py").write_text(
        "import numpy\n"
        "import erasefx\n"
        "a = numpy.zeros((4, 6, 3), numpy.uint8)\n"
        "f = numpy.zeros((4, 6, 3), numpy.float32)\n"
        "erasefx.render('Push', a, a, 0.5, renderer='rgb')\n"
        "erasefx.render('Push', f, a, 0.5)\n"
        "erasefx.frames('Push', a, a, 2, ease='bounce')\n")
    right = run(tmp_path, "mypy", "--strict", "right.py")
    assert right.returncode == 0, right.stdout
    wrong = run(tmp_path, "mypy", "--strict", "wrong.py")
    assert wrong.returncode == 1
    for line, argument in ((5, '"renderer" to "render"'), (6, '2 to "render"'),
                           (7, '"ease" to "frames"')):
        assert f"wrong.py:{line}: error: Argument {argument} has incompatible type" in wrong.stdout, \
            wrong.stdout


def test_the_stubs_literal_names_are_the_modules():
    import re

    import erasefx
    stubs = (Path(erasefx.__file__).parent / "__init__.pyi").read_text()
    for alias, names in (("_Ease", erasefx.EASES), ("_Renderer", erasefx.RENDERERS)):
        literal = re.search(rf"^{alias} = Literal\[(.*?)\]", stubs, re.S | re.M).group(1)
        assert tuple(re.findall(r'"([^"]+)"', literal)) == names
