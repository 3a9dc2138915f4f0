#!/usr/bin/env bash
# The whole-pipeline benchmark: a 1080p splice with a 300-frame CrossZoom,
# as a user runs it, against ffmpeg's xfade zoomin over the same frames.
#
#   bench/pipeline.sh [--frames=N] [--runs=N] [--format=yuv|rgb] [--keep]
#
# Makes two 1920x1080 y4m clips of N frames (300) with ffmpeg's test
# sources in a temporary folder, then times, each --runs times (3):
#   erasefx splice A B --transition CrossZoom --overlap N -o - > /dev/null
#   ffmpeg -i A -i B -filter_complex xfade=transition=zoomin:duration=..:offset=0
#          -f yuv4mpegpipe - > /dev/null
# Both write the same y4m stream and both use every core (the command's
# default --threads, ffmpeg's default filter and encoder threads). Prints
# each run's wall-clock seconds and the fastest of each, with the machine's
# load before and after. $ERASEFX_PIPELINE_PLUGIN, when set, is the library
# the command loads (--plugin), e.g. an older build to compare. Builds the Release tree (build/release, or
# $ERASEFX_BENCH_BUILD) when its command is missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ERASEFX_BENCH_BUILD:-$root/build/release}
frames=300
runs=3
format=yuv
keep=0
for arg in "$@"; do
  case $arg in
    --frames=*) frames=${arg#--frames=} ;;
    --runs=*) runs=${arg#--runs=} ;;
    --format=*) format=${arg#--format=} ;;
    --keep) keep=1 ;;
    *) echo "pipeline.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done

command -v ffmpeg > /dev/null || { echo "pipeline.sh: needs ffmpeg" >&2; exit 1; }
erasefx=$build/bin/erasefx
if [[ ! -x $erasefx ]]; then
  source "$root/scripts/preset.sh"
  configure_release "$build" "$build.configure.log"
  cmake --build "$build" -j"$(nproc)" --target erasefx >&2
fi

# y4m clips are large (3 MB a frame): memory-backed storage when there is.
# $ERASEFX_PIPELINE_DIR chooses the folder.
if [[ -n ${ERASEFX_PIPELINE_DIR:-} ]]; then
  work=$(mktemp -d -p "$ERASEFX_PIPELINE_DIR" erasefx-pipeline.XXXXXX)
elif [[ -d /dev/shm && -w /dev/shm ]]; then
  work=$(mktemp -d -p /dev/shm erasefx-pipeline.XXXXXX)
else
  work=$(mktemp -d -t erasefx-pipeline.XXXXXX)
fi
cleanup() { [[ $keep == 1 ]] && echo "clips kept in $work" >&2 || rm -rf "$work"; }
trap cleanup EXIT

rate=25
seconds=$(awk -v n="$frames" -v r="$rate" 'BEGIN { printf "%.6f", n / r }')
echo "making two 1920x1080 clips of $frames frames..." >&2
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1920x1080:rate=$rate" -frames:v "$frames" \
  -pix_fmt yuv420p -f yuv4mpegpipe "$work/a.y4m"
ffmpeg -nostdin -v error -f lavfi -i "mandelbrot=size=1920x1080:rate=$rate" -frames:v "$frames" \
  -pix_fmt yuv420p -f yuv4mpegpipe "$work/b.y4m"

# Wall-clock seconds of one command, its output thrown away.
time_of() {
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}

plugin_flag=()
[[ -n ${ERASEFX_PIPELINE_PLUGIN:-} ]] && plugin_flag=(--plugin "$ERASEFX_PIPELINE_PLUGIN")

run_erasefx() {
  "$erasefx" splice "$work/a.y4m" "$work/b.y4m" --transition CrossZoom "${plugin_flag[@]}" \
    --overlap "$frames" --format "$format" --quiet -o -
}

run_ffmpeg() {
  ffmpeg -nostdin -v error -i "$work/a.y4m" -i "$work/b.y4m" -filter_complex \
    "xfade=transition=zoomin:duration=$seconds:offset=0" -f yuv4mpegpipe -
}

echo "load before: $(uptime)"
best_erasefx=""
best_ffmpeg=""
for ((run = 1; run <= runs; ++run)); do
  t_erasefx=$(time_of run_erasefx)
  t_ffmpeg=$(time_of run_ffmpeg)
  echo "run $run: erasefx splice ($format) ${t_erasefx} s, ffmpeg xfade zoomin ${t_ffmpeg} s"
  best_erasefx=$(awk -v a="$t_erasefx" -v b="${best_erasefx:-$t_erasefx}" 'BEGIN { print (a < b ? a : b) }')
  best_ffmpeg=$(awk -v a="$t_ffmpeg" -v b="${best_ffmpeg:-$t_ffmpeg}" 'BEGIN { print (a < b ? a : b) }')
done
echo "load after: $(uptime)"
echo "fastest of $runs: erasefx ${best_erasefx} s, ffmpeg ${best_ffmpeg} s," \
     "ratio $(awk -v a="$best_erasefx" -v b="$best_ffmpeg" 'BEGIN { printf "%.2f", a / b }')" \
     "($frames frames of 1920x1080, $(nproc) cores)"
