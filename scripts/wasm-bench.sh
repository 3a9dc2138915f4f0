#!/usr/bin/env bash
# Times every renderer of the WebAssembly package at 1920x1080 in Node
# against the native library's plain level on the same machine (the packed
# DoorWay and CrossZoom on one thread, as the module runs them) and prints
# the ratio table; --markdown prints it as Markdown. Then what render() adds
# to each raw renderer and where its time goes (bench/wasm_render.mjs).
# Builds what is missing: build/wasm (scripts/wasm-build.sh) and
# build/release's erasefx_bench.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
[ -f "$root/build/wasm/package/erasefx.wasm" ] || bash "$root/scripts/wasm-build.sh" >&2
[ -f "$build/CMakeCache.txt" ] || (cd "$root" && cmake --preset release) >&2
cmake --build "$build" -j "$(nproc)" --target erasefx_bench >&2
echo "== native, plain level" >&2
ERASEFX_SIMD=plain "$build/bin/erasefx_bench" \
  --benchmark_filter='^table(-serial)?/.*/1920x1080/' --benchmark_min_time=0.07 \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$root/build/wasm/bench-native.json" --benchmark_out_format=json > /dev/null
echo "== wasm, in Node" >&2
node "$root/bench/wasm_bench.mjs" "$root/build/wasm/package" 15 > "$root/build/wasm/bench-wasm.txt"
python3 "$root/bench/wasm_table.py" "$root/build/wasm/bench-native.json" \
  "$root/build/wasm/bench-wasm.txt" "$@"
echo "== render() against the raw renderers, in Node" >&2
echo
node "$root/bench/wasm_render.mjs" "$root/build/wasm/package"
