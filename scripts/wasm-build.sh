#!/usr/bin/env bash
# Builds the WebAssembly module and the npm package into build/wasm with
# Debian's emscripten, from the project's own CMake (emcmake), and packs the
# package: build/wasm/package/erasefx-<version>.tgz. Emscripten's system
# libraries are compiled once into build/wasm-cache and kept there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/wasm"
jobs=${ERASEFX_JOBS:-$(nproc)}
command -v emcmake > /dev/null ||
  { echo "error: emcmake not found (Debian: emscripten)" >&2; exit 1; }
mkdir -p "$build"
emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs"
(cd "$build/package" && npm pack --silent > /dev/null &&
  node -p '`${require("./package.json").name}-${require("./package.json").version}.tgz`' \
    > "$build/package-name.txt")
echo "   $build/package/$(cat "$build/package-name.txt")"
# The web page beside the package's module: build/wasm/site.
site="$build/site"
rm -rf "$site"
mkdir -p "$site"
cp "$root"/web/*.html "$root"/web/*.mjs "$root"/web/*.css "$site/"
cp "$build"/package/*.mjs "$site/"
