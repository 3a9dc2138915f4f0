"""Builds the erasefx Python package with the project's own CMake build.

`pip install .` configures the project in build/python (or builds the
configured tree named by ERASEFX_CMAKE_BUILD_DIR), builds the module and the
libraries it needs, and installs the CMake component python_wheel into the
package folder: the module, the plug-in library and the host libraries,
side by side. The Python files come from python/erasefx. Everything this
writes stays in the build folder, setuptools' own files included.

`pip install -e .` (an editable install) leaves the source tree as it is:
the native part, the plug-in and the host libraries go side by side into
build/python-editable/erasefx, where erasefx/__init__.py looks for them when
the package folder has no native module of its own.
"""
import os
import re
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
CMAKE_BUILD = Path(os.environ.get("ERASEFX_CMAKE_BUILD_DIR") or ROOT / "build" / "python")
SETUPTOOLS_BUILD = CMAKE_BUILD / "setuptools"
# (the folder erasefx/__init__.py looks in: keep the two in step)
EDITABLE = ROOT / "build" / "python-editable"


def project_version():
    """The version in the project() line of CMakeLists.txt."""
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(\s*erasefx\s+VERSION\s+([0-9.]+)", text).group(1)


def cmake(*args):
    command = ["cmake", *map(str, args)]
    print(" ".join(command), flush=True)
    subprocess.run(command, check=True)


class CMakeBuild(build_ext):
    """Builds the module with CMake instead of compiling sources itself."""

    def build_extension(self, extension):
        if not (CMAKE_BUILD / "CMakeCache.txt").exists():
            cmake("-S", ROOT, "-B", CMAKE_BUILD, "-DCMAKE_BUILD_TYPE=Release",
                  "-DERASEFX_BUILD_TESTS=OFF", "-DERASEFX_BUILD_BENCH=OFF",
                  f"-DPython3_EXECUTABLE={sys.executable}")
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        cmake("--build", CMAKE_BUILD, "--target", "erasefx_python", "--parallel", jobs)
        module = Path(self.get_ext_fullpath(extension.name))
        if getattr(self, "editable_mode", False):
            module = EDITABLE / "erasefx" / module.name
        cmake("--install", CMAKE_BUILD, "--component", "python_wheel",
              "--prefix", module.parent.parent)
        if not module.exists():
            sys.exit(f"the CMake build in {CMAKE_BUILD} made no {module.name}: it was "
                     f"configured for another Python than {sys.executable} "
                     f"(whose modules end in {sysconfig.get_config_var('EXT_SUFFIX')}) "
                     f"or without the module (a sanitizer build)")

    def copy_extensions_to_source(self):
        """An editable install copies nothing into python/erasefx: the
        package finds its native part in build/python-editable."""


SETUPTOOLS_BUILD.mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    packages=["erasefx"],
    package_dir={"erasefx": "python/erasefx"},
    package_data={"erasefx": ["__init__.pyi", "py.typed"]},
    ext_modules=[Extension("erasefx._erasefx", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(SETUPTOOLS_BUILD)},
             "egg_info": {"egg_base": str(SETUPTOOLS_BUILD)}},
    zip_safe=False,
)
