#!/usr/bin/env bash
# Runs the renderer benchmarks and prints the table: renderer, geometry,
# ms per frame, ratio to the read-two-write-one baseline and to memcpy, the
# target of each renderer and whether it is met, the core count and the
# parallel speed-ups.
#
#   scripts/bench.sh [--markdown] [--min-time=SECONDS] [--repetitions=N]
#                    [benchmark flags...]
#   scripts/bench.sh --pipeline [bench/pipeline.sh flags...]
#   scripts/bench.sh --melt [bench/melt.sh flags...]
#
# --pipeline runs the whole-pipeline benchmark instead (a 1080p CrossZoom
# splice against ffmpeg's xfade; see bench/pipeline.sh). --melt runs the melt
# benchmark (1080p mixes through the MLT module against MLT's luma; see
# bench/melt.sh).
#
# Builds the Release tree (build/release, or $ERASEFX_BENCH_BUILD) first when
# needed. Every case runs N times (3) for at least SECONDS (0.07) each and
# the table takes the fastest repetition, which a busy machine disturbs
# least. The benchmark's own progress goes to stderr, the table to stdout;
# the raw figures stay in <build>/bench.json. Extra flags go to the
# benchmark program, e.g. --benchmark_filter=1920x1080.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [[ ${1:-} == --pipeline ]]; then
  shift
  exec "$root/bench/pipeline.sh" "$@"
fi
if [[ ${1:-} == --melt ]]; then
  shift
  exec "$root/bench/melt.sh" "$@"
fi
build=${ERASEFX_BENCH_BUILD:-$root/build/release}
min_time=0.07
repetitions=3
table_flags=()
bench_flags=()
for arg in "$@"; do
  case $arg in
    --markdown) table_flags+=(--markdown) ;;
    --min-time=*) min_time=${arg#--min-time=} ;;
    --repetitions=*) repetitions=${arg#--repetitions=} ;;
    *) bench_flags+=("$arg") ;;
  esac
done

cache=$build/CMakeCache.txt
if [[ ! -f $cache ]] || ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$cache"; then
  source "$root/scripts/preset.sh"
  configure_release "$build" "$build.configure.log"
fi
if grep -q '^ERASEFX_SANITIZE:STRING=.\+' "$cache"; then
  echo "bench.sh: $build is built with sanitizers; its timings mean nothing" >&2
  exit 1
fi
cmake --build "$build" -j"$(nproc)" --target erasefx_bench >&2

json=$build/bench.json
"$build/bin/erasefx_bench" --benchmark_min_time="$min_time" \
  --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json "${bench_flags[@]}" >&2
python3 "$root/bench/bench_table.py" "$json" "${table_flags[@]}"
