#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# from its committed seed corpus. Usage: scripts/fuzz.sh [SECONDS] (default 60).
# New inputs go to build/fuzz-corpus/<target>; a crash is written there as
# crash-* and the run fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
bash "$root/scripts/setup.sh"
build="$root/build/fuzz"
mkdir -p "$root/build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DERASEFX_FUZZ=ON -DERASEFX_SANITIZE=address,undefined,fuzzer-no-link -DERASEFX_BUILD_TESTS=OFF -DERASEFX_BUILD_BENCH=OFF \
  > "$root/build/fuzz.configure.log" 2>&1 || { cat "$root/build/fuzz.configure.log"; exit 1; }
cmake --build "$build" -j "${ERASEFX_JOBS:-$(nproc)}" --target renderer_fuzzer $(
  grep -q '^y4m_fuzzer:' <(cmake --build "$build" --target help 2>/dev/null | sed 's/^\.\.\. //;s/$/:/') && echo y4m_fuzzer)

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in renderer_fuzzer y4m_fuzzer; do
  [ -x "$build/bin/$target" ] || continue
  name=${target%_fuzzer}
  work="$root/build/fuzz-corpus/$name"
  mkdir -p "$work"
  rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*
  echo "== $target for ${seconds}s"
  (cd "$work" && "$build/bin/$target" -max_total_time="$seconds" -timeout=10 \
     -rss_limit_mb=2048 -print_final_stats=1 "$work" "$root/fuzz/corpus/$name" 2>&1 |
     grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|==[0-9]+==ERROR|SUMMARY|Done)' || true)
  failures=$(find "$work" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \))
  if [ -n "$failures" ]; then
    echo "$target found a failing input (keep it in fuzz/corpus/$name once fixed):"
    echo "$failures"
    exit 1
  fi
done
