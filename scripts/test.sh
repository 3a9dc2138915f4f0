#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice:
# an optimised build, and one under AddressSanitizer and
# UndefinedBehaviorSanitizer that stops at the first error. Then the
# concurrency suite under ThreadSanitizer, each fuzz target for a minute, and
# the Windows build: its check, then its tests under Wine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)

configure_build_test() {
  local name=$1
  shift
  echo "== $name build"
  cmake -S "$root" -B "$root/build/$name" "$@" > "$root/build/$name.configure.log" 2>&1 ||
    { cat "$root/build/$name.configure.log"; return 1; }
  cmake --build "$root/build/$name" -j "$jobs"
  echo "== $name tests"
  (cd "$root/build/$name" && ctest --output-on-failure -j "$jobs" --timeout 900 --no-tests=error)
}

mkdir -p "$root/build"
configure_build_test release -DCMAKE_BUILD_TYPE=Release

# (leak checking is on by default; a program may switch it off for itself)
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
configure_build_test sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DERASEFX_SANITIZE=address,undefined -DERASEFX_BUILD_BENCH=OFF

# The concurrency suite once more under ThreadSanitizer.
echo "== thread-sanitizer build"
unset ASAN_OPTIONS
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 history_size=7 suppressions=$root/tests/reliability/tsan.supp"
cmake -S "$root" -B "$root/build/thread" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DERASEFX_SANITIZE=thread -DERASEFX_BUILD_BENCH=OFF > "$root/build/thread.configure.log" 2>&1 ||
  { cat "$root/build/thread.configure.log"; exit 1; }
cmake --build "$root/build/thread" -j "$jobs" --target test_reliability_concurrency
echo "== thread-sanitizer tests"
(cd "$root/build/thread" && ctest --output-on-failure -j "$jobs" --timeout 900 --no-tests=error -L concurrency)

# Each fuzz target for a bounded time from its seed corpus.
echo "== fuzzing"
bash "$root/scripts/fuzz.sh" "${ERASEFX_FUZZ_SECONDS:-60}"

# The Windows build: cross-compile the DLLs and test programs against
# OpenCV's core built for Windows (cached under build/windows-deps), check
# the DLLs' exports and imports, then run the tests and the same-bytes
# check under Wine (installs mingw-w64, wine64 and the rest the first time).
echo "== windows build, check and run under wine"
bash "$root/scripts/check-windows-build.sh"
bash "$root/scripts/windows-test.sh"
