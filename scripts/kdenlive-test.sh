#!/usr/bin/env bash
# The Kdenlive stage: Debian's Kdenlive, headless under Xvfb with a private
# HOME, mixes three clips on one track with one of our transitions through
# its own actions, composes a fourth clip on the track above over the third
# with it, saves the project, and melt renders it; every mix must run from
# the clip that plays first to the next one, the composition from the lower
# clip to the upper one. Needs the optimised
# build (build/release: the MLT module and Kdenlive's files) and the
# packages of scripts/packages.txt. Leaves its screenshots, logs and the
# saved project in build/kdenlive-stage.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
for needed in "$build/mlt/libmlterasefx.so" "$build/kdenlive/transitions/erasefx_push.xml"; do
  [ -e "$needed" ] || { echo "kdenlive-test: $needed is missing: build the release preset first" >&2; exit 1; }
done
echo "== kdenlive: $(dpkg-query -W -f='${Version}' kdenlive 2>/dev/null || echo 'not installed')"
# Debian's python3, which has numpy (a python3 of a virtual environment on
# PATH may not).
exec /usr/bin/python3 "$root/tests/kdenlive/kdenlive_stage.py" "$build" "$root/build/kdenlive-stage"
