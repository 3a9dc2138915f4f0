"""Where the module finds the plug-in: after `cmake --install` into a fresh
prefix it imports from the prefix's site-packages, with its type stubs, and
draws with the library installed in the prefix's lib, with the build tree
out of sight; and a library it cannot load fails the import with the
reason."""

import os
import subprocess
import sys
from pathlib import Path

import pytest


def test_the_installed_module_finds_the_installed_library(tmp_path):
    build, cmake = os.environ.get("ERASEFX_BUILD_DIR"), os.environ.get("ERASEFX_CMAKE")
    site = os.environ.get("ERASEFX_PYTHON_INSTALL_DIR")
    if not (build and cmake and site):
        pytest.skip("ctest passes the build folder, cmake and the install folder")
    prefix = tmp_path / "prefix"
    subprocess.run([cmake, "--install", build, "--prefix", str(prefix)], check=True,
                   capture_output=True)
    script = (
        "import erasefx, numpy\n"
        "a = numpy.zeros((6, 8, 3), numpy.uint8)\n"
        "out = erasefx.render('Push', a, a + 200, 1.0, 'packed')\n"
        "print(erasefx.__file__, len(erasefx.transitions()), int(out.min()))\n")
    environment = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "ERASEFX_PLUGIN")}
    environment["PYTHONPATH"] = str(prefix / site)
    result = subprocess.run([sys.executable, "-c", script], env=environment, cwd=tmp_path,
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    path, count, darkest = result.stdout.split()
    assert path.startswith(str(prefix)) and count == "16" and darkest == "200"
    # the stubs beside the code; the libraries in lib, not in the package (a wheel's layout)
    package = prefix / site / "erasefx"
    assert (package / "__init__.pyi").is_file() and (package / "py.typed").is_file()
    assert not list(package.glob("lib*.so"))


def test_a_missing_library_fails_the_import_with_a_reason(tmp_path):
    environment = dict(os.environ, ERASEFX_PLUGIN=str(tmp_path / "liberasefx.so"))
    result = subprocess.run([sys.executable, "-c", "import erasefx"], env=environment,
                            capture_output=True, text=True)
    assert result.returncode != 0
    assert "ImportError" in result.stderr and "cannot load the plug-in library" in result.stderr
    assert "ERASEFX_PLUGIN" in result.stderr


def test_an_editable_install_imports_and_leaves_the_source_tree_alone(tmp_path):
    """`pip install -e .` into a virtual environment: the module imports and
    draws from anywhere, python/erasefx gains no file, and uninstalling
    leaves it as it was."""
    build = os.environ.get("ERASEFX_BUILD_DIR")
    if not build:
        pytest.skip("ctest passes the build folder")
    root = Path(__file__).resolve().parents[2]
    package = root / "python" / "erasefx"
    before = sorted(p.name for p in package.iterdir())
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True)
    environment = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "ERASEFX_PLUGIN")}
    environment.update(ERASEFX_CMAKE_BUILD_DIR=build, CMAKE_BUILD_PARALLEL_LEVEL="4")
    pip = [str(venv / "bin" / "pip"), "--disable-pip-version-check"]
    installed = subprocess.run([*pip, "install", "--no-build-isolation", "--no-index", "-e", str(root)],
                               env=environment, capture_output=True, text=True)
    assert installed.returncode == 0, installed.stdout + installed.stderr
    try:
        script = ("import erasefx, numpy\n"
                  "a = numpy.zeros((6, 8, 3), numpy.uint8)\n"
                  "print(erasefx.__file__, int(erasefx.render('Push', a, a + 200, 1.0).min()))\n")
        result = subprocess.run([str(venv / "bin" / "python"), "-c", script], env=environment,
                                cwd=tmp_path, capture_output=True, text=True)
        assert result.returncode == 0, result.stderr
        path, darkest = result.stdout.split()
        assert path == str(package / "__init__.py") and darkest == "200"
        assert sorted(p.name for p in package.iterdir()) == before
    finally:
        subprocess.run([*pip, "uninstall", "-y", "erasefx"], env=environment, capture_output=True)
    assert sorted(p.name for p in package.iterdir()) == before
