#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice:
# an optimised build, and one under AddressSanitizer and
# UndefinedBehaviorSanitizer that stops at the first error.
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
  (cd "$root/build/$name" && ctest --output-on-failure -j "$jobs" --timeout 900)
}

mkdir -p "$root/build"
configure_build_test release -DCMAKE_BUILD_TYPE=Release

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
configure_build_test sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DERASEFX_SANITIZE=address,undefined -DERASEFX_BUILD_BENCH=OFF
