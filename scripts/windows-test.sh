#!/usr/bin/env bash
# Runs the Windows build (build/windows, made by check-windows-build.sh)
# under Wine:
#   1. every test program that runs on Windows, through ctest; the suites of
#      the command-line host and the frei0r adapter (melt, ffmpeg, frei0r
#      plugins) are Linux-only and not built for Windows;
#   2. the renderer-hash program, built for Linux (build/release) and for
#      Windows (run there at each vector level ERASEFX_SIMD offers), and the
#      WebAssembly module's lines of the same battery (build/wasm, when
#      scripts/wasm-test.sh has run): any line that differs fails, except the
#      "far" lines (positions of +-1e9), whose sin and cos arguments are so
#      large that the two runtimes' results differ; those are only counted.
# Exits non-zero when either fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/preset.sh"
windows="$root/build/windows"
linux="$root/build/release"
jobs=${ERASEFX_JOBS:-$(nproc)}
die() { echo "error: $*" >&2; exit 1; }

[ -f "$windows/bin/erasefx.dll" ] || die "no Windows build in $windows (run scripts/check-windows-build.sh)"

echo "== Wine prefix"
start=$SECONDS
bash "$root/scripts/windows-run.sh" cmd /c exit 0 > /dev/null 2>&1 ||
  die "Wine does not start (see WINEDEBUG in scripts/windows-run.sh)"
# One server for the whole run: a server that shuts down between two
# programs while the next one connects leaves that program without one.
bash "$root/scripts/windows-run.sh" --wineserver -w
bash "$root/scripts/windows-run.sh" --wineserver -p
# Wine's own services start with the session's first program and stay with
# the server; started here, they hold none of a test program's output pipes.
bash "$root/scripts/windows-run.sh" cmd /c exit 0 < /dev/null > /dev/null 2>&1
trap 'bash "$root/scripts/windows-run.sh" --wineserver -k 2> /dev/null || true' EXIT
echo "   ready in $((SECONDS - start)) s"

echo "== Windows tests under Wine"
status=0
(cd "$root" && ctest --preset windows -j "$jobs") || status=1

echo "== same bytes on Linux and Windows"
if [ ! -x "$linux/bin/erasefx_renderer_hashes" ]; then
  configure_preset release "$root/build/release.configure.log" ||
    die "configuring the Linux build failed"
fi
cmake --build "$linux" -j "$jobs" --target erasefx_renderer_hashes > /dev/null
"$linux/bin/erasefx_renderer_hashes" > "$windows/hashes-linux.txt"
# On Windows once at the processor's best vector level and once at each
# lower one: every level must draw the Linux bytes.
for level in best plain sse2; do
  if [ "$level" = best ]; then suffix=""; else suffix="-$level"; fi
  ERASEFX_SIMD=$([ "$level" = best ] || echo "$level") \
    bash "$root/scripts/windows-run.sh" "$windows/bin/erasefx_renderer_hashes.exe" |
    tr -d '\r' > "$windows/hashes-windows$suffix.txt"
done
# Lines marked "far" depend on the runtimes' sin and cos of huge arguments,
# which differ between the platforms: counted and shown, never a failure.
for platform in linux windows; do
  grep -v '^far ' "$windows/hashes-$platform.txt" > "$windows/hashes-$platform.exact.txt" || true
  grep '^far ' "$windows/hashes-$platform.txt" > "$windows/hashes-$platform.far.txt" || true
done
cases=$(grep -c ': ' "$windows/hashes-linux.exact.txt" || true)
if [ "$cases" -gt 0 ] &&
   cmp -s "$windows/hashes-linux.exact.txt" "$windows/hashes-windows.exact.txt"; then
  echo "   $cases cases, the same hashes on both"
else
  echo "   FAIL: the platforms draw different bytes ($cases cases on Linux):"
  diff "$windows/hashes-linux.exact.txt" "$windows/hashes-windows.exact.txt" | head -40 || true
  status=1
fi
for level in plain sse2; do
  if cmp -s "$windows/hashes-windows.txt" "$windows/hashes-windows-$level.txt"; then
    echo "   Windows with ERASEFX_SIMD=$level: the same hashes"
  else
    echo "   FAIL: Windows with ERASEFX_SIMD=$level draws other bytes:"
    diff "$windows/hashes-windows.txt" "$windows/hashes-windows-$level.txt" | head -20 || true
    status=1
  fi
done
# The third column: the WebAssembly module's lines (scripts/wasm-test.sh,
# run before this stage by the test command) must be Windows' too. The
# three columns side by side: hashes-table.txt.
wasm_hashes="$root/build/wasm/hashes-wasm.txt"
if [ -f "$wasm_hashes" ]; then
  grep -v '^far ' "$wasm_hashes" > "$windows/hashes-wasm.exact.txt" || true
  if cmp -s "$windows/hashes-windows.exact.txt" "$windows/hashes-wasm.exact.txt"; then
    echo "   WebAssembly: the same hashes"
  else
    echo "   FAIL: the WebAssembly module draws other bytes than Windows:"
    diff "$windows/hashes-windows.exact.txt" "$windows/hashes-wasm.exact.txt" | head -20 || true
    status=1
  fi
  paste -d ' ' "$windows/hashes-linux.txt" <(sed 's/.*: //' "$windows/hashes-windows.txt") \
    <(sed 's/.*: //' "$wasm_hashes") > "$windows/hashes-table.txt"
else
  echo "   (no WebAssembly hashes in $wasm_hashes: scripts/wasm-test.sh makes them)"
fi
far_cases=$(grep -c ': ' "$windows/hashes-linux.far.txt" || true)
far_differ=$(diff "$windows/hashes-linux.far.txt" "$windows/hashes-windows.far.txt" | grep -c '^<' || true)
echo "   $far_cases cases at positions of +-1e9: $far_differ differ through the runtimes' sin and cos"
diff "$windows/hashes-linux.far.txt" "$windows/hashes-windows.far.txt" | sed -n 's/^< far /     /p' |
  sed 's/:.*//' || true

echo
if [ "$status" -ne 0 ]; then
  echo "Windows run: FAILED"
  exit 1
fi
echo "Windows run: all passed"
