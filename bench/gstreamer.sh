#!/usr/bin/env bash
# Throughput of the GStreamer element erasefx against the frei0r route, per
# transition: frames per second of a 1920x1080 I420 pipeline from two
# videotestsrc into fakesink, as gst-launch-1.0 runs it.
#
#   bench/gstreamer.sh [--frames=N] [--runs=N] [--markdown]
#
# For each transition, each --runs times (2), the faster run counting:
#   erasefx transition=T duration=0 progress=0.5 ! fakesink
#     videotestsrc ! I420 1080p ! sink_0,  videotestsrc ! I420 1080p ! sink_1
#   frei0r-mixer-t progress=0.5 ! videoconvert ! I420 ! fakesink
#     videotestsrc ! I420 1080p ! videoconvert ! RGBA ! sink_0,  (the same) ! sink_1
# with N frames (300) of two still patterns ("smpte-rp-219" and "pinwheel",
# which videotestsrc draws once), so the sources cost next to nothing; the
# first row times the two sources alone. The rate is N over the time
# gst-launch-1.0 reports for the pipeline ("Execution ended after"). The
# copy-type transitions (whose renderers copy rows: the row-copy class of
# bench/README.md) carry the target of 3x the frei0r route's rate. Builds
# the Release tree (build/release, or $ERASEFX_BENCH_BUILD) when the element
# or the frei0r plugins are missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ERASEFX_BENCH_BUILD:-$root/build/release}
frames=300
runs=2
markdown=0
for arg in "$@"; do
  case $arg in
    --frames=*) frames=${arg#--frames=} ;;
    --runs=*) runs=${arg#--runs=} ;;
    --markdown) markdown=1 ;;
    *) echo "gstreamer.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done

for tool in gst-launch-1.0 gst-inspect-1.0; do
  command -v $tool > /dev/null || { echo "gstreamer.sh: needs $tool (gstreamer1.0-tools)" >&2; exit 1; }
done
if [[ ! -f $build/gstreamer/libgsterasefx.so || ! -d $build/frei0r || ! -x $build/bin/erasefx ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >&2
  cmake --build "$build" -j"$(nproc)" >&2
fi

registry=$(mktemp -t erasefx-gstreamer-registry.XXXXXX)
trap 'rm -f "$registry"' EXIT
export GST_REGISTRY=$registry GST_PLUGIN_PATH=$build/gstreamer FREI0R_PATH=$build/frei0r

caps="video/x-raw,format=I420,width=1920,height=1080,framerate=25/1"
first=(videotestsrc pattern=smpte-rp-219 num-buffers="$frames" '!' "$caps")
second=(videotestsrc pattern=pinwheel num-buffers="$frames" '!' "$caps")

# Seconds gst-launch-1.0 reports for the pipeline given as arguments.
seconds_of() {
  local report
  report=$(timeout 600 gst-launch-1.0 "$@" 2>&1) ||
    { echo "gstreamer.sh: pipeline failed: $*" >&2; echo "$report" >&2; exit 1; }
  sed -n 's/^Execution ended after \([0-9]*\):\([0-9]*\):\([0-9.]*\)$/\1 \2 \3/p' <<< "$report" |
    awk '{ printf "%.6f", $1 * 3600 + $2 * 60 + $3 }'
}

# Frames per second of the fastest of --runs runs.
rate_of() {
  local best=""
  for ((run = 0; run < runs; ++run)); do
    local took
    took=$(seconds_of "$@")
    best=$(awk -v a="$took" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  awk -v n="$frames" -v s="$best" 'BEGIN { printf "%.0f", n / s }'
}

element_rate() {
  rate_of erasefx name=mix transition="$1" duration=0 progress=0.5 '!' fakesink \
    "${first[@]}" '!' mix.sink_0 "${second[@]}" '!' mix.sink_1
}

# gst-plugins-bad names a frei0r element after the plugin's name in lower
# case, each character but letters, digits, '-' and '+' as '-'.
frei0r_rate() {
  local element
  element=frei0r-mixer-$(tr 'A-Z' 'a-z' <<< "$1" | sed 's/[^a-z0-9+-]/-/g')
  rate_of "$element" name=mix progress=0.5 '!' videoconvert '!' "$caps" '!' fakesink \
    "${first[@]}" '!' videoconvert '!' video/x-raw,format=RGBA '!' mix.sink_0 \
    "${second[@]}" '!' videoconvert '!' video/x-raw,format=RGBA '!' mix.sink_1
}

# The copy-type transitions, from the table's row-copy class.
copy_type="Erase_slide Bar Drop Blind Push Wind Roll MoveRect_1 MoveRect_2"

mapfile -t names < <("$build/bin/erasefx" list --json |
  python3 -c 'import json, sys; print("\n".join(t["name"] for t in json.load(sys.stdin)["transitions"]))')

sources=$(rate_of "${first[@]}" '!' fakesink "${second[@]}" '!' fakesink)
echo "1920x1080 I420, $frames frames, fastest of $runs runs; the two sources alone: $sources fps" >&2
if [[ $markdown == 1 ]]; then
  echo "| transition | erasefx element (fps) | frei0r route (fps) | ratio | target |"
  echo "|---|---|---|---|---|"
else
  printf '%-16s %10s %10s %7s  %s\n' transition element frei0r ratio target
fi
for name in "${names[@]}"; do
  element=$(element_rate "$name")
  frei0r=$(frei0r_rate "$name")
  ratio=$(awk -v a="$element" -v b="$frei0r" 'BEGIN { printf "%.1f", a / b }')
  target="-"
  if [[ " $copy_type " == *" $name "* ]]; then
    target=$(awk -v r="$ratio" 'BEGIN { print (r >= 3) ? ">= 3x: met" : ">= 3x: missed" }')
  fi
  if [[ $markdown == 1 ]]; then
    echo "| $name | $element | $frei0r | ${ratio}x | $target |"
  else
    printf '%-16s %10s %10s %6sx  %s\n' "$name" "$element" "$frei0r" "$ratio" "$target"
  fi
done
