#!/usr/bin/env bash
# The JavaScript door: builds the WebAssembly module and its npm package
# (scripts/wasm-build.sh), then
#   1. the package's Node tests (tests/wasm): every renderer against the
#      native library on the hash battery, the API's checks, and render()
#      against `erasefx render`; they need the release build's programs;
#      then the kernel harness built for WebAssembly, run in Node: every
#      kernel of kernels/wasm against the plain one;
#   2. `npm install` of the packed tarball into an empty folder and the
#      package README's example run there as written;
#   3. the web page in Debian's Chromium, headless, from a loopback server:
#      a transition picked and the canvas compared with the native render
#      (screenshot kept in build/wasm/page.png); then two clips made by
#      ffmpeg picked through the page's file inputs, the frames each step
#      shows and their bytes checked (build/wasm/page-clips.png).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/wasm"
native="$root/build/release"
jobs=${ERASEFX_JOBS:-$(nproc)}

bash "$root/scripts/wasm-build.sh"
tarball="$build/package/$(cat "$build/package-name.txt")"

echo "== native programs to compare with"
if [ ! -f "$native/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset release) > "$root/build/release.configure.log" 2>&1 ||
    { cat "$root/build/release.configure.log"; exit 1; }
fi
cmake --build "$native" -j "$jobs" --target erasefx_renderer_hashes erasefx_cli > /dev/null

echo "== package tests"
export ERASEFX_WASM_PACKAGE="$build/package" ERASEFX_NATIVE_BIN="$native/bin"
node --test "$root"/tests/wasm/*.test.mjs

echo "== the kernel harness at the simd128 level, in Node"
node --no-warnings "$root/tests/wasm/kernel_levels.mjs" "$build/tests/kernel_levels.wasm"

echo "== npm install of the tarball into an empty folder"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
(cd "$folder" && npm install --offline --no-audit --no-fund --silent "$tarball")
# The READMEs' examples, as written, in scripts of the user's own: the
# package's (then a line that looks at its frame) and the top README's
# "In JavaScript" one, which prints what it says it prints.
js_block() { sed -n '/^```js$/,/^```$/p' | sed '1d;$d'; }
js_block < "$root/wasm/package/README.md" > "$folder/example.mjs"
printf '%s\n' "console.log(out.some((b) => b !== 0) ? 'drawn' : 'empty');" >> "$folder/example.mjs"
result=$(cd "$folder" && node example.mjs)
[ "$result" = drawn ] || { echo "FAIL: the package README's example drew nothing ($result)" >&2; exit 1; }
js_block < "$root/docs/javascript.md" > "$folder/top.mjs"
result=$(cd "$folder" && node top.mjs)
[ "$result" = "16 64" ] || { echo "FAIL: docs/javascript.md's example printed \"$result\"" >&2; exit 1; }
echo "   installed $(basename "$tarball"); the examples of both guides draw their frames"

echo "== the web page in Chromium"
node "$root/tests/wasm/page_check.mjs" "$build"
