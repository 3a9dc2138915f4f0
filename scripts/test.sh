#!/usr/bin/env bash
# Installs what is missing, checks that every C++ file is formatted as
# .clang-format says, then builds and runs the whole test suite twice:
# an optimised build (followed by the Debian package's stage, the Kdenlive
# stage, which drives Debian's Kdenlive headless over that build, and the
# WebAssembly package against it), and one under AddressSanitizer and
# UndefinedBehaviorSanitizer that stops at the first error. Then the
# concurrency suite under ThreadSanitizer, each fuzz target for a minute, and
# the Windows build: its check, then its tests under Wine. With --quick, the
# format check and the optimised build's suite alone. The builds are the
# presets of CMakePresets.json. -j N builds and tests N at a time (default:
# every core).
set -euo pipefail
usage() {
  echo "usage: scripts/test.sh [--quick] [-j N]" >&2
  exit 2
}
quick=0
jobs=$(nproc)
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    -j)
      [ $# -ge 2 ] || usage
      jobs=$2
      shift
      ;;
    -j*) jobs=${1#-j} ;;
    *) usage ;;
  esac
  shift
done
case "$jobs" in
  '' | *[!0-9]* | 0) echo "scripts/test.sh: -j needs a whole number of jobs above 0, not '$jobs'" >&2; exit 2 ;;
esac
export ERASEFX_JOBS=$jobs
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
source "$root/scripts/preset.sh"

# Each stage's time, printed at the end.
times=()
timed() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  times+=("$name $((SECONDS - start)) s")
}
print_times() {
  echo "== stage times"
  printf '   %s\n' "${times[@]}"
}

# The C++ files git tracks (every file but the build trees, outside a
# checkout), each as clang-format would write it.
check_format() {
  echo "== format"
  if git -C "$root" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git -C "$root" ls-files -z -- '*.cpp' '*.cc' '*.c' '*.h' '*.hpp'
  else
    find "$root" -path "$root/build" -prune -o \
      \( -name '*.cpp' -o -name '*.cc' -o -name '*.c' -o -name '*.h' -o -name '*.hpp' \) \
      -print0
  fi | (cd "$root" && xargs -0 clang-format --dry-run --Werror)
}

# Every door of cmake/Doors.cmake switched ON: a door whose packages are
# missing fails the configuring instead of leaving the suite without it.
every_door=()
for door in $(sed -n 's/^set(ERASEFX_DOORS \(.*\))$/\1/p' "$root/cmake/Doors.cmake"); do
  every_door+=("-DERASEFX_WITH_$door=ON")
done
[ ${#every_door[@]} -gt 0 ] || { echo "cmake/Doors.cmake lists no door" >&2; exit 1; }

# Configures the preset `name` into build/<name>, builds it and runs its tests.
configure_build_test() {
  local name=$1
  echo "== $name build"
  configure_preset "$name" "$root/build/$name.configure.log" "${every_door[@]}"
  (cd "$root" && cmake --build --preset "$name" -j "$jobs")
  bash "$root/scripts/check-test-names.sh" "$root/build/$name"
  echo "== $name tests"
  (cd "$root" && ctest --preset "$name" -j "$jobs")
}

mkdir -p "$root/build"
timed format check_format
timed release configure_build_test release
if [ "$quick" = 1 ]; then print_times; exit 0; fi

# The Debian package, made from that build: installed with apt-get, tried
# from / by the command, melt, GStreamer, python3 and Kdenlive's folder,
# then removed, leaving nothing behind.
timed package bash "$root/scripts/package-test.sh"

# Kdenlive itself mixes clips with our transitions, headless, and melt
# renders what it saved.
timed kdenlive bash "$root/scripts/kdenlive-test.sh"

# OBS Studio switches scenes with our transitions, headless, and records
# them; every frame is checked against the command.
timed obs bash "$root/scripts/obs-test.sh"

# The WebAssembly module and its npm package against the release build's
# native bytes, installed from its tarball, and its web page in Chromium.
timed wasm bash "$root/scripts/wasm-test.sh"

# One request, one picture: the command, Python, GStreamer, melt's frei0r
# and the WebAssembly package draw the same bytes (tests/parity).
timed parity bash "$root/scripts/parity-test.sh"
# The npm package through esbuild, Vite, webpack and Rollup into pages that
# Chromium draws with the native bytes, and tsc --strict on its declarations.
timed wasm-bundlers bash "$root/scripts/wasm-bundlers.sh"

# (leak checking is on by default; a program may switch it off for itself)
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
timed sanitize configure_build_test sanitize

# The concurrency suite once more under ThreadSanitizer.
# (its preset builds and runs that suite alone)
unset ASAN_OPTIONS
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 history_size=7 suppressions=$root/tests/reliability/tsan.supp"
timed thread configure_build_test thread

# Each fuzz target for a bounded time from its seed corpus.
echo "== fuzzing"
timed fuzzing bash "$root/scripts/fuzz.sh" "${ERASEFX_FUZZ_SECONDS:-60}"

# The Windows build: cross-compile the DLLs and test programs against
# OpenCV's core built for Windows (cached under build/windows-deps), check
# the DLLs' exports and imports, then run the tests and the same-bytes
# check under Wine (installs mingw-w64, wine64 and the rest the first time).
echo "== windows build, check and run under wine"
timed windows-build bash "$root/scripts/check-windows-build.sh"
timed windows-run bash "$root/scripts/windows-test.sh"

# The 64-bit ARM build: cross-compiled against Debian's arm64 libraries
# (cached under build/arm64-deps), checked for fused multiply-adds, its
# suite and the hash battery run under qemu-user beside the other
# platforms' hashes, and its Debian package made and checked.
echo "== arm64 build, run under qemu-user and package"
timed arm64 bash "$root/scripts/arm64-test.sh"
print_times
