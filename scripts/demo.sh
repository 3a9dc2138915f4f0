#!/usr/bin/env bash
# Installs what the demo needs and is missing, builds the plug-in and the
# erasefx command, and renders the contact sheet of every transition on two
# built-in pictures. Arguments are passed to `erasefx demo` (for example
# -o sheet.png).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh" demo
source "$root/scripts/preset.sh"
# Unless scripts/test.sh has already built the tests in this tree, the demo
# leaves out the tests and benchmarks, whose packages it does not install;
# scripts/test.sh switches them back on in the same tree.
extra=(-DERASEFX_BUILD_TESTS=OFF -DERASEFX_BUILD_BENCH=OFF)
if grep -qs '^ERASEFX_BUILD_TESTS:BOOL=ON' "$root/build/release/CMakeCache.txt"; then
  extra=()
fi
mkdir -p "$root/build"
configure_preset release "$root/build/release.configure.log" "${extra[@]}"
cmake --build "$root/build/release" -j "${ERASEFX_JOBS:-$(nproc)}" --target erasefx erasefx_cli \
  > "$root/build/demo-build.log" 2>&1 ||
  { tail -50 "$root/build/demo-build.log"; exit 1; }
"$root/build/release/bin/erasefx" demo "$@"
