#!/usr/bin/env bash
# The melt benchmark: a mix of two 1080p clips over their whole length with
# MLT's own luma (a dissolve) and with the MLT module's Push, DoorWay and
# CrossZoom, side by side in one run, against a plain cut.
#
#   bench/melt.sh [--frames=N] [--runs=N]
#
# Makes two 1920x1080 clips of N frames (50) with ffmpeg's test sources in
# a temporary folder, then times, each --runs times (3), in turn:
#   melt -profile atsc_1080p_25 a.y4m in=0 out=N-1 b.y4m in=0 out=N-1
#        -mix N -mixer MIXER -consumer avformat:/dev/null f=rawvideo
#        vcodec=rawvideo real_time=-1
# for MIXER luma, erasefx.push, erasefx.doorway and erasefx.crosszoom, and
# the same two clips cut without a mix. MLT finds our module through a
# folder of links to its own modules and ours (MLT_REPOSITORY). Prints each
# run's milliseconds a frame, the fastest of each, and each mixer's ratio to
# luma. Builds the Release tree (build/release, or $ERASEFX_BENCH_BUILD)
# when its module is missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ERASEFX_BENCH_BUILD:-$root/build/release}
frames=50
runs=3
for arg in "$@"; do
  case $arg in
    --frames=*) frames=${arg#--frames=} ;;
    --runs=*) runs=${arg#--runs=} ;;
    *) echo "melt.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done

for program in ffmpeg melt pkg-config; do
  command -v $program > /dev/null || { echo "melt.sh: needs $program" >&2; exit 1; }
done
module=$build/mlt/libmlterasefx.so
if [[ ! -f $module ]]; then
  source "$root/scripts/preset.sh"
  configure_release "$build" "$build.configure.log"
  cmake --build "$build" -j"$(nproc)" --target mlterasefx erasefx >&2
fi

if [[ -d /dev/shm && -w /dev/shm ]]; then
  work=$(mktemp -d -p /dev/shm erasefx-melt.XXXXXX)
else
  work=$(mktemp -d -t erasefx-melt.XXXXXX)
fi
trap 'rm -rf "$work"' EXIT

mkdir "$work/modules"
ln -s "$(pkg-config --variable=moduledir mlt-framework-7)"/*.so "$work/modules/"
ln -sf "$module" "$work/modules/"
export MLT_REPOSITORY=$work/modules

echo "making two 1920x1080 clips of $frames frames..." >&2
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames:v "$frames" \
  -pix_fmt yuv420p -f yuv4mpegpipe "$work/a.y4m"
ffmpeg -nostdin -v error -f lavfi -i "mandelbrot=size=1920x1080:rate=25" -frames:v "$frames" \
  -pix_fmt yuv420p -f yuv4mpegpipe "$work/b.y4m"

last=$((frames - 1))
# Milliseconds a frame of one melt run: the mix of the whole clips with
# MIXER, or the plain cut with "cut" (2 x N frames).
ms_per_frame() {
  local mixer=$1 start end count
  local args=(-profile atsc_1080p_25 "$work/a.y4m" in=0 out=$last "$work/b.y4m" in=0 out=$last)
  count=$((2 * frames))
  if [[ $mixer != cut ]]; then
    args+=(-mix "$frames" -mixer "$mixer")
    count=$frames
  fi
  start=$(date +%s.%N)
  timeout -k 5 600 melt "${args[@]}" -consumer avformat:/dev/null f=rawvideo vcodec=rawvideo \
    real_time=-1 an=1 > /dev/null 2>&1
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v n="$count" 'BEGIN { printf "%.1f", (e - s) * 1000 / n }'
}

mixers=(cut luma erasefx.push erasefx.doorway erasefx.crosszoom)
declare -A best
echo "load before: $(uptime)"
for ((run = 1; run <= runs; ++run)); do
  line="run $run:"
  for mixer in "${mixers[@]}"; do
    t=$(ms_per_frame "$mixer")
    line+=" $mixer $t ms"
    best[$mixer]=$(awk -v a="$t" -v b="${best[$mixer]:-$t}" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "$line"
done
echo "load after: $(uptime)"
echo "fastest of $runs, ms a frame (1920x1080, $(nproc) cores):"
for mixer in "${mixers[@]}"; do
  printf '  %-18s %6.1f ms  %5.2f x luma\n' "$mixer" "${best[$mixer]}" \
    "$(awk -v a="${best[$mixer]}" -v b="${best[luma]}" 'BEGIN { print a / b }')"
done
