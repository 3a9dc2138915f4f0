#!/usr/bin/env bash
# The door-parity table (tests/parity): one request through the command,
# the Python module, the GStreamer element, melt with the frei0r plugins and
# the WebAssembly package in Node gives one picture. Builds what it needs:
# the release build's doors and the WebAssembly package (both incremental
# after the release and wasm stages). About 20 s on 2 cores.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
native="$root/build/release"
jobs=${ERASEFX_JOBS:-$(nproc)}

echo "== the doors"
if [ ! -f "$native/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset release) > "$root/build/release.configure.log" 2>&1 ||
    { cat "$root/build/release.configure.log"; exit 1; }
fi
cmake --build "$native" -j "$jobs" > /dev/null
bash "$root/scripts/wasm-build.sh" > /dev/null

echo "== one request, one picture, through every door"
ERASEFX_COMMAND="$native/bin/erasefx" \
PYTHONPATH="$native/python" \
PYTHONDONTWRITEBYTECODE=1 \
GST_PLUGIN_PATH="$native/gstreamer" \
GST_REGISTRY="$native/parity-registry.bin" \
FREI0R_PATH="$native/frei0r" \
ERASEFX_WASM_PACKAGE="$root/build/wasm/package" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider "$root/tests/parity/test_door_parity.py"
