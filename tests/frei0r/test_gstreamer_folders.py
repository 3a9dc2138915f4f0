"""Where GStreamer's frei0r wrapper finds our plugins: it enters the
subfolders of a frei0r folder and puts the subfolder's name into the
element's name, as the README says; the plugins load from there since they
carry their libraries."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

PLUGINS = Path(os.environ.get("ERASEFX_FREI0R_DIR", "."))


def elements(folder, registry):
    if shutil.which("gst-inspect-1.0") is None:
        if os.environ.get("CI"):
            pytest.fail("gst-inspect-1.0 is not installed")
        pytest.skip("gst-inspect-1.0 is not installed")
    env = dict(os.environ, FREI0R_PATH=str(folder), GST_REGISTRY=str(registry))
    listing = subprocess.run(["gst-inspect-1.0", "frei0r"], env=env, capture_output=True,
                             text=True, timeout=120).stdout
    return {line.split(":")[0].strip() for line in listing.splitlines()
            if line.strip().startswith("frei0r-mixer-")}


@pytest.mark.parametrize("subfolder, element", [("", "frei0r-mixer-push"),
                                                ("erasefx", "frei0r-mixer-erasefx-push")])
def test_a_plugin_in_a_frei0r_folder_or_its_subfolder_is_an_element(tmp_path, subfolder, element):
    target = tmp_path / "frei0r" / subfolder
    target.mkdir(parents=True)
    shutil.copy(PLUGINS / "erasefx_push.so", target)
    assert elements(tmp_path / "frei0r", tmp_path / "registry.bin") == {element}
