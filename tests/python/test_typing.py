"""The type stubs in a type checker's hands: mypy's stubtest finds them in
step with the module, and mypy accepts the README's examples against them
and refuses calls with arguments of the wrong types."""

import subprocess
import sys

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
