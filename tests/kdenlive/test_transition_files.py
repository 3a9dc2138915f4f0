"""Kdenlive's transition files: each parses, names one of the MLT module's
services with its parameters, reads as people read the transition's name,
marked as ours, with a description that fits Kdenlive's info pane; and melt
(Kdenlive's engine) mixes two clips with the file's settings as the erasefx
command draws, rgba frames through the packed renderers."""

import os
import re
import shutil
import subprocess
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import numpy
import pytest

from media import make_picture, read_ppm, records, run_command, write_ppm

FILES = Path(os.environ.get("ERASEFX_KDENLIVE_DIR", "."))
MODULE = Path(os.environ.get("ERASEFX_MLT_MODULE", "libmlterasefx.so"))
SYSTEM_MODULES = Path(os.environ.get("ERASEFX_MLT_SYSTEM_MODULES", "/usr/lib/x86_64-linux-gnu/mlt-7"))
HEIGHT, WIDTH = 120, 160
CLIP_FRAMES, MIX_FRAMES = 10, 5
PANE_COLUMNS = 44  # Kdenlive's info pane does not wrap


def parsed(path):
    root = ElementTree.parse(path).getroot()
    assert root.tag == "transition" and root.get("type") == "videotransition"
    return root


def readable(name):
    """"Erase_slide" as "Erase slide", "MoveRect_1" as "Move rect 1"."""
    words = re.sub(r"([a-z])([A-Z])", r"\1 \2", name.replace("_", " "))
    return words[0] + words[1:].lower()


@pytest.fixture(scope="module")
def melt_env(tmp_path_factory):
    """MLT's modules and ours as a folder of links named by MLT_REPOSITORY."""
    if shutil.which("melt") is None:
        if os.environ.get("CI"):
            pytest.fail("melt is not installed")
        pytest.skip("melt is not installed")
    modules = tmp_path_factory.mktemp("mlt-7")
    for module in SYSTEM_MODULES.glob("*.so"):
        (modules / module.name).symlink_to(module)
    (modules / MODULE.name).symlink_to(MODULE)
    return {**os.environ, "MLT_REPOSITORY": str(modules)}


def melt(env, *arguments, writes=()):
    """Now and then, on a loaded machine, melt's consumer stops before it has
    written a frame and melt sleeps forever waiting for it, or ends at once
    having written only some: a run is held to two minutes, and one that runs
    out, or leaves a file of `writes` unwritten, is started again (three
    runs at most)."""
    for attempt in range(3):
        try:
            result = subprocess.run(["melt", *map(str, arguments)], check=True,
                                    capture_output=True, text=True, stdin=subprocess.DEVNULL,
                                    timeout=120, env=env)
        except subprocess.TimeoutExpired:
            if attempt == 2:
                raise
            continue
        missing = [str(path) for path in writes if not Path(path).exists()]
        if not missing:
            return result.stdout
    raise AssertionError(f"melt wrote no {', '.join(missing)} in three runs:\n{result.stderr}")


def test_there_is_one_file_per_transition():
    files = sorted(p.name for p in FILES.glob("*.xml"))
    tags = {parsed(FILES / f).get("tag") for f in files}
    assert len(files) == len(records()) == len(tags) == 16


@pytest.mark.parametrize("record", records(), ids=lambda r: r["name"])
def test_the_file_names_the_service_readably_with_its_parameters(melt_env, record):
    files = [p for p in FILES.glob("*.xml")
             if parsed(p).findtext("name") == f"{readable(record['name'])} (erasefx)"]
    assert len(files) == 1, f"no single file for {record['name']}"
    root = parsed(files[0])
    service = root.get("tag")
    assert root.get("id") == service == "erasefx." + record["name"].lower().replace(" ", "_")
    lines = root.findtext("description").splitlines()
    assert lines and all(0 < len(line) <= PANE_COLUMNS for line in lines), lines
    metadata = melt(melt_env, "-query", f"transition={service}")
    assert f"identifier: {service}" in metadata
    ease, reverse = root.findall("parameter")
    assert (ease.get("name"), ease.get("type"), ease.get("default")) == ("ease", "list", "linear")
    # The curves the module lists in its metadata, from the host library.
    values = re.search(r"identifier: ease\n(?:    .*\n)*?    values:\n((?:      - .*\n)+)", metadata)
    assert values, metadata
    assert ease.get("paramlist").split(";") == re.findall(r"- (\S+)", values.group(1))
    assert len(ease.findtext("paramlistdisplay").split(",")) == len(ease.get("paramlist").split(";"))
    assert (reverse.get("name"), reverse.get("type"), reverse.get("default")) == ("reverse", "bool", "0")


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


@pytest.mark.parametrize("reverse", [False, True], ids=["forwards", "reverse"])
@pytest.mark.parametrize("path", sorted(FILES.glob("*.xml")), ids=lambda p: p.stem)
def test_melt_mixes_with_the_files_settings(melt_env, stills, path, reverse):
    root = parsed(path)
    service = root.get("tag")
    name = next(r["name"] for r in records()
                if "erasefx." + r["name"].lower().replace(" ", "_") == service)
    out = stills / f"{path.stem}-{int(reverse)}"
    out.mkdir()
    # Clip a, frames 0-9, a 5-frame mix (progress 0, 0.25, ... 1), then
    # clip b: the mix in frames 6 to 10. PPM frames are rgb: the consumer
    # asks for them, and the service draws with the packed renderer.
    last = str(CLIP_FRAMES - 1)
    melt(melt_env, "-profile", stills / "profile", f"avformat:{stills / 'a.ppm'}", f"out={last}",
         f"avformat:{stills / 'b.ppm'}", f"out={last}", "-mix", MIX_FRAMES, "-mixer", service,
         *(f"{p.get('name')}={p.get('default')}" for p in root.findall("parameter")),
         f"reverse={int(reverse)}", "-consumer", f"avformat:{out / 'mix%03d.ppm'}", "vcodec=ppm",
         writes=[out / f"mix{CLIP_FRAMES - MIX_FRAMES + 2 + step:03d}.ppm" for step in range(3)])
    first, second = (stills / "b.ppm", stills / "a.ppm") if reverse else (stills / "a.ppm", stills / "b.ppm")
    for step, progress in enumerate([0.25, 0.5, 0.75]):
        mixed = read_ppm(out / f"mix{CLIP_FRAMES - MIX_FRAMES + 2 + step:03d}.ppm")
        run_command("render", name, "--from", first, "--to", second,
                    "--at", progress, "--format", "rgb", "-o", out / f"ref{step}.ppm")
        numpy.testing.assert_array_equal(mixed, read_ppm(out / f"ref{step}.ppm"),
                                         err_msg=f"progress {progress}")
