"""The OBS stage's own judgements, on recordings made up here: the sound of
every switch must be a linear cross-fade over the transition's second (a
short return of the first tone just after it, which OBS makes when its
rendering lags, allowed; a gap, a long return or a short fade refused), and
a switch keeps up by the rule that sets ours against OBS's own Fade, and
only a frame a few bytes one level off is a near miss, which the stage
meets by running once more."""

import sys
import wave
from pathlib import Path

import numpy
import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import obs_stage  # noqa: E402

RATE = 48000
WINDOW = RATE // obs_stage.FPS  # the stage's window: a frame's time


def recording(path, switches, fade_seconds=1.0, change=None):
    """A WAV of `switches` switches as the stage makes them: the first tone
    alone, a linear cross-fade into the second, the second alone, a cut
    back; the last switch's second tone held longer. `change(a, b, fade_end)` may alter the envelopes (per sample) of
    the first switch; fade_end is the sample where its fade ends."""
    a_env, b_env = [], []

    def hold(a, b, seconds):
        n = int(seconds * RATE)
        a_env.append(numpy.full(n, a))
        b_env.append(numpy.full(n, b))

    fade_end = None
    for switch in range(switches):
        hold(1.0, 0.0, 0.8)
        n = int(fade_seconds * RATE)
        ramp = numpy.arange(n) / n
        a_env.append(1 - ramp)
        b_env.append(ramp)
        if fade_end is None:
            fade_end = sum(len(e) for e in a_env)
        hold(0.0, 1.0, 0.4)
    hold(0.0, 1.0, 1.0)  # the recording stops after a calm while
    a, b = numpy.concatenate(a_env), numpy.concatenate(b_env)
    if change:
        change(a, b, fade_end)
    t = numpy.arange(len(a)) / RATE
    tones = obs_stage.TONES
    samples = 0.5 * (a * numpy.sin(2 * numpy.pi * tones["A"] * t)
                     + b * numpy.sin(2 * numpy.pi * tones["B"] * t))
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes((samples * 32767).astype("<i2").tobytes())
    return path


def first_tone_back(windows):
    def change(a, b, fade_end):
        a[fade_end + WINDOW:fade_end + (1 + windows) * WINDOW] = 1.0
        b[fade_end + WINDOW:fade_end + (1 + windows) * WINDOW] = 0.0
    return change


def silence_inside_fade(a, b, fade_end):
    a[fade_end - RATE // 2:fade_end - RATE // 5] = 0.0
    b[fade_end - RATE // 2:fade_end - RATE // 5] = 0.0


def test_every_switch_is_a_linear_cross_fade_over_a_second(tmp_path):
    fades = obs_stage.check_sound(recording(tmp_path / "clean.wav", 4), 4)
    assert len(fades) == 4
    for seconds, worst, tail in fades:
        assert 0.85 <= seconds <= 1.05 and worst < 0.05 and tail == 0


def test_the_first_tone_back_for_a_moment_after_the_fade_is_counted(tmp_path):
    fades = obs_stage.check_sound(recording(tmp_path / "back.wav", 4, change=first_tone_back(2)), 4)
    assert fades[0][2] == 2 and [tail for *_, tail in fades[1:]] == [0, 0, 0]


@pytest.mark.parametrize("case, fade_seconds, change, expected", [
    ("gap", 1.0, silence_inside_fade, "switch 1 cross-fades over 0.4"),
    ("long return", 1.0, first_tone_back(obs_stage.FADE_TAIL + 4), r"back for \d+ windows"),
    ("short fade", 0.5, None, "switch 1 cross-fades over 0.4"),
])
def test_a_broken_cross_fade_is_refused(tmp_path, case, fade_seconds, change, expected):
    path = recording(tmp_path / "broken.wav", 4, fade_seconds, change)
    with pytest.raises(obs_stage.StageError, match=expected):
        obs_stage.check_sound(path, 4)


def test_a_switch_missing_from_the_sound_is_refused(tmp_path):
    with pytest.raises(obs_stage.StageError, match="4 switches .* not 5"):
        obs_stage.check_sound(recording(tmp_path / "fewer.wav", 4), 5)


@pytest.mark.parametrize("lagged, total, fades, keeps_up", [
    (0, 31, [(2, 31), (0, 33)], True),    # OBS kept up with its Fade once:
    (1, 31, [(2, 31), (0, 33)], False),   # ours may lag no frame
    (15, 32, [(19, 33), (9, 34)], True),  # it never did: two thirds of the
    (22, 33, [(19, 33), (9, 34)], False),  # Fade's 19.5 drawn frames, 13
])
def test_a_switch_keeps_up_as_far_as_obs_does_with_its_own_fade(lagged, total, fades, keeps_up):
    assert obs_stage.keeps_up(lagged, total, fades) == keeps_up


@pytest.mark.parametrize("change,near", [
    (lambda f: f.__setitem__((5, 7, 1), f[5, 7, 1] + 1), True),   # one byte, one level
    (lambda f: f.__setitem__((slice(0, 4), 3, 0), 11), True),     # four bytes, one level
    (lambda f: f.__setitem__((5, 7, 1), f[5, 7, 1] + 2), False),  # two levels
    (lambda f: f.__setitem__((slice(0, 6), slice(0, 3), 0), 11), False),  # 18 bytes
], ids=["one-byte", "four-bytes", "two-levels", "many-bytes"])
def test_only_a_few_bytes_one_level_off_are_a_near_miss(change, near):
    wanted = numpy.full((8, 8, 3), 10, numpy.uint8)
    recorded = wanted.copy()
    change(recorded)
    error = obs_stage.frame_mismatch(recorded, wanted, "frame 3")
    assert isinstance(error, obs_stage.NearMiss if near else obs_stage.StageError)
    assert str(error).startswith("frame 3 (largest difference")
