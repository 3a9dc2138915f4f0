"""The guides' shell examples for frei0r hosts, MLT and Kdenlive, run as
written in a scratch folder that sees the build as build/release, with a
private HOME: copying the plugins into ~/.frei0r-1/lib is enough for melt, a
FREI0R_PATH that keeps the system folder keeps Debian's frei0r plugins, the
folder of links named by MLT_REPOSITORY offers our services and keeps MLT's
own, and the session setting for a desktop-started Kdenlive names it."""

import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

DOCS = Path(__file__).resolve().parents[2] / "docs"
GUIDES = {"In Linux video editors (frei0r)": "frei0r.md",
          "In melt and MLT applications": "mlt.md", "In Kdenlive": "kdenlive.md"}
BUILD = Path(os.environ.get("ERASEFX_BUILD_DIR", "."))
SYSTEM_FOLDER = Path("/usr/lib/frei0r-1")


def section(title):
    """The guide of the door the README's section of that title became."""
    return (DOCS / GUIDES[title]).read_text()


def shell_blocks(title):
    return re.findall(r"```sh\n(.*?)```", section(title), re.S)


@pytest.fixture
def scratch(tmp_path):
    if shutil.which("melt") is None or shutil.which("ffmpeg") is None:
        if os.environ.get("CI"):
            pytest.fail("melt or ffmpeg is not installed")
        pytest.skip("melt or ffmpeg is not installed")
    (tmp_path / "build").mkdir()
    (tmp_path / "build" / "release").symlink_to(BUILD.resolve())
    (tmp_path / "home").mkdir()
    for name, pattern in (("a.mp4", "testsrc"), ("b.mp4", "smptebars")):
        subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                        f"{pattern}=size=160x120:rate=25:duration=2", "-pix_fmt", "yuv420p",
                        str(tmp_path / name)], check=True)
    env = {k: v for k, v in os.environ.items()
           if k not in ("FREI0R_PATH", "MLT_FREI0R_PLUGIN_PATH", "MLT_REPOSITORY", "ERASEFX_PLUGIN")}
    env["HOME"] = str(tmp_path / "home")
    return tmp_path, env


def run_block(block, folder, env):
    """One example, as a user pastes it into bash; melt is held to two
    minutes (Debian's melt now and then hangs before its first frame)."""
    block = block.replace("melt ", "timeout -k 5 120 melt ")
    result = subprocess.run(["bash", "-euo", "pipefail", "-c", block], cwd=folder, env=env,
                            capture_output=True, text=True, stdin=subprocess.DEVNULL)
    assert result.returncode == 0, f"{block}\n{result.stderr[-2000:]}"


def frame_count(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                          "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", str(path)],
                         capture_output=True, text=True, check=True).stdout
    return int(out.strip())


def frei0r_transitions(env):
    listing = subprocess.run(["timeout", "60", "melt", "-query", "transitions"], env=env,
                             capture_output=True, text=True, stdin=subprocess.DEVNULL).stdout
    return set(re.findall(r"frei0r\.[\w.-]+", listing))


def test_the_frei0r_examples_mix_two_clips(scratch):
    folder, env = scratch
    blocks = shell_blocks("In Linux video editors (frei0r)")
    assert len(blocks) == 2
    copy, with_path = blocks
    run_block(copy, folder, env)
    assert (folder / "home" / ".frei0r-1" / "lib" / "erasefx_push.so").is_file()
    # 2 s clips with a 25-frame mix: 75 frames.
    assert frame_count(folder / "out.mp4") == 75
    (folder / "out.mp4").unlink()
    shutil.rmtree(folder / "home" / ".frei0r-1")
    run_block(with_path, folder, env)
    assert frame_count(folder / "out.mp4") == 75


def test_the_frei0r_path_of_the_readme_keeps_the_system_plugins(scratch):
    folder, env = scratch
    export = next(line for line in shell_blocks("In Linux video editors (frei0r)")[1].splitlines()
                  if line.startswith("export FREI0R_PATH="))
    value = export.split("=", 1)[1].replace("$PWD", str(folder))
    ours = {f"frei0r.erasefx_{p.stem[len('erasefx_'):]}" for p in (BUILD / "frei0r").glob("erasefx_*.so")}
    system = frei0r_transitions(env)
    listed = frei0r_transitions(dict(env, FREI0R_PATH=value))
    assert ours <= listed
    assert system - ours <= listed, "a system frei0r plugin is lost"
    if SYSTEM_FOLDER.is_dir() and any(SYSTEM_FOLDER.iterdir()):
        assert system - ours, "Debian's frei0r plugins are installed but melt lists none"


def mlt_services(env):
    listing = subprocess.run(["timeout", "60", "melt", "-query", "transitions"], env=env,
                             capture_output=True, text=True, stdin=subprocess.DEVNULL).stdout
    return set(re.findall(r"^  - (\S+)$", listing, re.M))


def test_the_folder_of_links_offers_our_services_and_keeps_mlts_own(scratch):
    folder, env = scratch
    if not (BUILD / "mlt" / "libmlterasefx.so").is_file():
        pytest.skip("the build has no MLT module")
    [block] = shell_blocks("In melt and MLT applications")
    system = mlt_services(env)
    run_block(block, folder, env)
    # 2 s clips with a 25-frame mix: 75 frames.
    assert frame_count(folder / "out.mp4") == 75
    listed = mlt_services(dict(env, MLT_REPOSITORY=str(folder / "home" / ".local" / "lib" / "mlt-7")))
    assert {"erasefx.push", "erasefx.linear_wipe", "erasefx.crosszoom"} <= listed
    assert "luma" in system and system <= listed, "one of MLT's own services is lost"


def test_the_kdenlive_steps_copy_the_files_and_name_the_folder_for_the_session(scratch):
    folder, env = scratch
    [block] = shell_blocks("In Kdenlive")
    run_block(block, folder, env)
    home = folder / "home"
    copied = list((home / ".local" / "share" / "kdenlive" / "transitions").glob("erasefx_*.xml"))
    assert len(copied) == 16
    setting = (home / ".config" / "environment.d" / "erasefx.conf").read_text()
    assert setting == f"MLT_REPOSITORY={home}/.local/lib/mlt-7\n"
