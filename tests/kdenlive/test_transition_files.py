"""Kdenlive's transition files: each parses, names an existing frei0r plugin
of ours and its parameters, and its progress ramps (the default and the
switch's other end) and its reverse drive a mix in melt (Kdenlive's engine) to
what the erasefx command draws."""

import ctypes
import os
import shutil
import subprocess
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import numpy
import pytest

from media import make_picture, random_transitions, read_ppm, records, run_command, write_ppm

FILES = Path(os.environ.get("ERASEFX_KDENLIVE_DIR", "."))
PLUGINS = Path(os.environ.get("FREI0R_PATH", "."))
HEIGHT, WIDTH = 120, 160
CLIP_FRAMES, MIX_FRAMES = 10, 5
F0R_PARAM_BOOL = 0
F0R_PARAM_DOUBLE = 1
F0R_PLUGIN_TYPE_MIXER2 = 2
RANDOM = random_transitions()  # two runs of these draw different pictures


class PluginInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("author", ctypes.c_char_p),
                ("plugin_type", ctypes.c_int), ("color_model", ctypes.c_int),
                ("frei0r_version", ctypes.c_int), ("major_version", ctypes.c_int),
                ("minor_version", ctypes.c_int), ("num_params", ctypes.c_int),
                ("explanation", ctypes.c_char_p)]


class ParamInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("type", ctypes.c_int), ("explanation", ctypes.c_char_p)]


def parsed(path):
    root = ElementTree.parse(path).getroot()
    assert root.tag == "transition" and root.get("type") == "videotransition"
    return root


def frei0r_plugin(tag):
    """What the plugin named by a tag "frei0r.<plugin>" says of itself."""
    assert tag.startswith("frei0r.")
    library = ctypes.CDLL(str(PLUGINS / (tag[len("frei0r."):] + ".so")))
    assert library.f0r_init() == 1
    info = PluginInfo()
    library.f0r_get_plugin_info(ctypes.byref(info))
    params = []
    for index in range(info.num_params):
        param = ParamInfo()
        library.f0r_get_param_info(ctypes.byref(param), index)
        params.append((param.name.decode(), param.type))
    return info, params


def test_there_is_one_file_per_transition():
    files = sorted(p.name for p in FILES.glob("*.xml"))
    tags = {parsed(FILES / f).get("tag") for f in files}
    assert len(files) == len(records()) == len(tags) == 16


@pytest.mark.parametrize("record", records(), ids=lambda r: r["name"])
def test_the_file_names_the_transitions_plugin_and_its_parameter(record):
    files = [p for p in FILES.glob("*.xml") if parsed(p).findtext("name") == record["name"]]
    assert len(files) == 1, f"no single file for {record['name']}"
    root = parsed(files[0])
    assert root.get("id") == root.get("tag")
    assert root.findtext("description").strip()
    info, params = frei0r_plugin(root.get("tag"))
    assert info.name.decode() == record["name"]
    assert info.plugin_type == F0R_PLUGIN_TYPE_MIXER2
    progress, reverse = root.findall("parameter")
    # A switch between the two ramps: Kdenlive keeps its keyframe strings
    # whole (an "animated" default keeps only its first keyframe).
    assert (progress.get("name"), F0R_PARAM_DOUBLE) in params
    assert progress.get("type") == "switch"
    assert progress.get("default") == progress.get("min") == "0=0;-1=1"
    assert progress.get("max") == "0=1;-1=0"
    assert (reverse.get("name"), F0R_PARAM_BOOL) in params
    assert reverse.get("type") == "bool" and reverse.get("default") == "0"


@pytest.fixture(scope="module")
def stills(tmp_path_factory):
    folder = tmp_path_factory.mktemp("kdenlive")
    write_ppm(folder / "a.ppm", make_picture(HEIGHT, WIDTH, 21))
    write_ppm(folder / "b.ppm", make_picture(HEIGHT, WIDTH, 22)[::-1])
    (folder / "profile").write_text(
        "description=erasefx test\nframe_rate_num=25\nframe_rate_den=1\n"
        f"width={WIDTH}\nheight={HEIGHT}\nprogressive=1\nsample_aspect_num=1\n"
        "sample_aspect_den=1\ndisplay_aspect_num=4\ndisplay_aspect_den=3\ncolorspace=601\n")
    return folder


def run_melt(arguments):
    """Now and then, on a loaded machine, melt's consumer stops before it has
    written a frame and melt sleeps forever waiting for it: a run is held to
    two minutes, and one that runs out is started once more."""
    for attempt in range(2):
        try:
            subprocess.run(["melt"] + arguments, check=True, capture_output=True,
                           stdin=subprocess.DEVNULL, timeout=120)
            return
        except subprocess.TimeoutExpired:
            if attempt == 1:
                raise


# (progress ramp, reverse, expected progress at the three inner mix frames,
# whether "from" and "to" are exchanged)
SETTINGS = [("default", False, [0.25, 0.5, 0.75], False),
            ("max", False, [0.75, 0.5, 0.25], False),
            ("default", True, [0.25, 0.5, 0.75], True)]


@pytest.mark.parametrize("ramp, reverse, progresses, exchanged", SETTINGS,
                         ids=["forwards", "backwards", "reverse"])
@pytest.mark.parametrize("path", sorted(FILES.glob("*.xml")), ids=lambda p: p.stem)
def test_melt_mixes_with_the_files_settings(stills, path, ramp, reverse, progresses, exchanged):
    if shutil.which("melt") is None:
        if os.environ.get("CI"):
            pytest.fail("melt is not installed")
        pytest.skip("melt is not installed")
    root = parsed(path)
    parameter = root.find("parameter")
    name, service = root.findtext("name"), root.get("tag")
    out = stills / f"{path.stem}-{ramp}-{int(reverse)}"
    out.mkdir()
    # Clip a, frames 0-9, a 5-frame mix (progress 0, 0.25, ... 1 under the
    # file's default keyframes), then clip b: the mix in frames 6 to 10.
    last = str(CLIP_FRAMES - 1)
    run_melt(["-profile", str(stills / "profile"),
              f"avformat:{stills / 'a.ppm'}", f"out={last}",
              f"avformat:{stills / 'b.ppm'}", f"out={last}",
              "-mix", str(MIX_FRAMES), "-mixer", service,
              f"{parameter.get('name')}={parameter.get(ramp)}", f"reverse={int(reverse)}",
              "-consumer", f"avformat:{out / 'mix%03d.ppm'}", "vcodec=ppm"])
    a, b = read_ppm(stills / "a.ppm"), read_ppm(stills / "b.ppm")
    first, second = (stills / "b.ppm", stills / "a.ppm") if exchanged else (stills / "a.ppm", stills / "b.ppm")
    for step, progress in enumerate(progresses):
        mixed = read_ppm(out / f"mix{CLIP_FRAMES - MIX_FRAMES + 2 + step:03d}.ppm")
        if name in RANDOM:
            assert (mixed != a).any() and (mixed != b).any()
            continue
        run_command("render", name, "--from", first, "--to", second,
                    "--at", progress, "--format", "rgb", "-o", out / f"ref{step}.ppm")
        numpy.testing.assert_array_equal(mixed, read_ppm(out / f"ref{step}.ppm"),
                                         err_msg=f"progress {progress}")
