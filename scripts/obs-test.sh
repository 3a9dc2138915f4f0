#!/usr/bin/env bash
# The OBS stage: Debian's OBS Studio, headless under Xvfb with a private
# HOME and display, loads our module from the per-user plugin folder (put
# there by the README's install command), switches between two scenes of the
# command's built-in pictures with Push, Turn, DoorWay and CrossZoom, one
# second each, and records every switch losslessly in RGB; each recorded
# frame must be the first scene, then exactly what `erasefx render --at`
# draws at the progress OBS gave that frame, then the second scene, the sound
# cross-fading linearly at every switch. OBS must report no frame lagged by
# rendering at 1280x720, 30 fps, where it keeps up with its own Fade (on two
# cores it does not; ours must then draw two thirds of the Fade's frames at
# least: scripts/obs-headless.md). Then it logs the
# plugin's cost per frame of every transition at 1920x1080. obs-websocket
# listens on a free port and is driven from 127.0.0.1 only. Needs the
# optimised build (build/release) and the packages of scripts/packages.txt;
# leaves the recordings, OBS's log and a screenshot in build/obs-stage.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
for needed in "$build/obs/erasefx.so" "$build/bin/erasefx"; do
  [ -e "$needed" ] || { echo "obs-test: $needed is missing: build the release preset first (with libobs-dev)" >&2; exit 1; }
done
echo "== obs: $(dpkg-query -W -f='${Version}' obs-studio 2>/dev/null || echo 'not installed')"
# Debian's python3, which has numpy and websocket (a python3 of a virtual
# environment on PATH may not).
exec /usr/bin/python3 "$root/scripts/obs_stage.py" "$build" "$root/build/obs-stage"
