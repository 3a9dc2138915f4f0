#!/usr/bin/env bash
# The Debian package, tried as a user tries it. Makes it from the release
# build (configured for the /usr prefix while cpack runs, then back to the
# prefix it had), installs it with apt-get, and from / with no environment
# variable of ours runs what a user runs: `erasefx list`, a short melt render
# through frei0r.erasefx_push and one through the MLT module's erasefx.push
# (in MLT's own module folder), gst-inspect-1.0 on GStreamer's frei0r element
# and on our own element when the package has one, and `import erasefx` in
# Debian's python3; checks that Kdenlive's files are in Kdenlive's folder
# and name services melt knows. Then removes the package and checks that none
# of its files, and none of the folders it made, are left.
#
# Needs the release build (scripts/test.sh makes it first) and root or sudo.
# The package is removed however the script ends.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/release
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
apt_get() {
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -q -y \
    -o DPkg::Lock::Timeout=900 "$@"
}
installed() {
  dpkg-query -W -f='${Status}' erasefx 2>/dev/null | grep -q 'install ok installed'
}
# Removed, and not remembered either: a removed package with maintainer
# scripts stays in dpkg's records ("config-files") until it is purged.
known() {
  dpkg-query -W -f='${Status}' erasefx 2>/dev/null | grep -qv 'not-installed'
}
fail() {
  echo "package: $*" >&2
  exit 1
}

if [ ! -f "$build/CMakeCache.txt" ]; then
  fail "no release build in $build: run scripts/test.sh (or cmake --preset release) first"
fi
work=$(mktemp -d)
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
cleanup() {
  local status=$?
  if known; then
    apt_get purge erasefx > "$work/cleanup.log" 2>&1 || cat "$work/cleanup.log" >&2
  fi
  if [ -n "$prefix" ] && [ "$prefix" != /usr ]; then
    cmake -S "$root" -B "$build" -DCMAKE_INSTALL_PREFIX="$prefix" > /dev/null 2>&1 || true
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT

# The README's steps, as written there.
echo "== package: build"
(cd "$root" && cmake --preset release -DCMAKE_INSTALL_PREFIX=/usr &&
   cmake --build --preset release -j "${ERASEFX_JOBS:-$(nproc)}") > "$work/build.log" 2>&1 ||
  { cat "$work/build.log"; fail "the build for /usr failed"; }
rm -f "$build"/package/erasefx_*.deb
(cd "$root" && (cd build/release && cpack -G DEB)) > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$build"/package/erasefx_*_amd64.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no erasefx_<version>_amd64.deb"
deb=${debs[0]}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(basename "$deb")" = "erasefx_${version}_amd64.deb" ] || fail "unexpected name $(basename "$deb")"
echo "   $(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Package Version Depends Suggests Maintainer | sed 's/^/   /'

# What the package holds, one path a line without the leading "."; folders
# end in a slash.
dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | sed '/^\/$/d' > "$work/contents"
expect() {
  grep -qx -- "$1" "$work/contents" || fail "the package lacks $1"
}
expect /usr/bin/erasefx
for library in liberasefx.so libTarn_ImageProc.so libQorLogger.so; do
  expect /usr/lib/$library
done
plugins=$(grep -c '^/usr/lib/frei0r-1/erasefx_.*\.so$' "$work/contents" || true)
xmls=$(grep -c '^/usr/share/kdenlive/transitions/erasefx_.*\.xml$' "$work/contents" || true)
[ "$plugins" = 16 ] || fail "$plugins frei0r plugins in /usr/lib/frei0r-1, not 16"
[ "$xmls" = 16 ] || fail "$xmls Kdenlive files in /usr/share/kdenlive/transitions, not 16"
expect /usr/lib/x86_64-linux-gnu/mlt-7/libmlterasefx.so
metadata=$(grep -c '^/usr/share/mlt-7/erasefx/erasefx\..*\.yml$' "$work/contents" || true)
[ "$metadata" = 16 ] || fail "$metadata metadata files in /usr/share/mlt-7/erasefx, not 16"
expect /usr/lib/python3/dist-packages/erasefx/__init__.py
element=0
if grep -q '/gstreamer-1.0/$' "$work/contents"; then element=1; fi
obs=0
if grep -q '/obs-plugins/$' "$work/contents"; then
  obs=1
  expect /usr/lib/x86_64-linux-gnu/obs-plugins/erasefx.so
  expect /usr/share/obs/obs-plugins/erasefx/locale/en-US.ini
fi

# The folders installing makes: those of the package that are not there yet.
if known; then
  apt_get purge erasefx > /dev/null
fi
grep '/$' "$work/contents" | while read -r folder; do
  [ -d "$folder" ] || echo "$folder"
done > "$work/made-folders"

echo "== package: apt-get install"
(cd "$root" && apt_get install ./build/release/package/erasefx_*_amd64.deb) \
  > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get install failed"; }
installed || fail "erasefx is not installed after apt-get install"

# A user's programs, from /, with a plain PATH and a HOME of their own (where
# melt and GStreamer keep their caches): no variable points at our files.
mkdir -p "$work/home" "$work/out"
as_user() {
  (cd / && env -i HOME="$work/home" PATH=/usr/bin:/bin "$@")
}

echo "== package: erasefx list"
as_user erasefx list > "$work/list" 2>&1 || { cat "$work/list"; fail "erasefx list failed"; }
head -n 1 "$work/list" | grep -q '^/usr/bin/../lib/liberasefx.so: category "erase type", 16 transitions$' ||
  { cat "$work/list"; fail "erasefx list did not load the installed library"; }

# Clip A red, clip B blue, 10 frames each, mixed over 5 frames with progress
# 0, 0.25, ..., 1: 15 frames, the mix at frames 5 to 9, which Push draws as
# B pushing A out, a quarter of the picture a frame.
echo "== package: melt -mixer frei0r.erasefx_push and erasefx.push"
printf '%s\n' "description=erasefx package" frame_rate_num=25 frame_rate_den=1 \
  width=64 height=48 progressive=1 sample_aspect_num=1 sample_aspect_den=1 \
  display_aspect_num=4 display_aspect_den=3 colorspace=601 > "$work/out/profile"
melt_push() {
  as_user timeout -k 5 120 melt -profile "$work/out/profile" \
    colour:0xff0000ff out=9 colour:0x0000ffff out=9 \
    -mix 5 -mixer "$@" \
    -consumer avformat:"$work/out/push.rgb" f=rawvideo vcodec=rawvideo pix_fmt=rgb24 an=1 \
    > "$work/melt.log" 2>&1
}
# (melt now and then hangs before its first frame on a loaded machine:
# one more try after a time-out)
for mixer in "frei0r.erasefx_push progress=0=0;4=1" erasefx.push; do
echo "   melt -mixer $mixer"
status=0
melt_push $mixer || status=$?
if [ $status = 124 ]; then status=0; melt_push $mixer || status=$?; fi
[ $status = 0 ] || { cat "$work/melt.log"; fail "melt failed ($status)"; }
as_user python3 - "$work/out/push.rgb" <<'EOF' || { cat "$work/melt.log"; fail "melt's frames are not Push's"; }
import sys
import numpy
frames = numpy.fromfile(sys.argv[1], numpy.uint8).reshape(-1, 48, 64, 3)
assert len(frames) == 15, f"{len(frames)} frames, not 15"
# The share of the picture that is clip B's blue, frame by frame.
blue = [float(((f[..., 2] > 200) & (f[..., 0] < 55)).mean()) for f in frames]
red = [float(((f[..., 0] > 200) & (f[..., 2] < 55)).mean()) for f in frames]
expected = [0] * 6 + [0.25, 0.5, 0.75] + [1] * 6
for i, (b, r, e) in enumerate(zip(blue, red, expected)):
    assert abs(b - e) < 0.05 and abs(r - (1 - e)) < 0.05, \
        f"frame {i}: {b:.2f} blue and {r:.2f} red, not {e} blue; all: {blue}"
EOF
done

echo "== package: gst-inspect-1.0"
as_user timeout -k 5 120 gst-inspect-1.0 frei0r-mixer-push > "$work/gst.log" 2>&1 ||
  { cat "$work/gst.log"; fail "GStreamer's frei0r wrapper does not offer frei0r-mixer-push"; }
if [ $element = 1 ]; then
  as_user timeout -k 5 120 gst-inspect-1.0 erasefx > "$work/gst.log" 2>&1 ||
    { cat "$work/gst.log"; fail "gst-inspect-1.0 erasefx failed"; }
else
  echo "   gst-inspect-1.0 erasefx skipped: the build has no GStreamer element"
fi

echo "== package: python3 -c \"import erasefx\""
as_user python3 -c "import erasefx" > "$work/python.log" 2>&1 ||
  { cat "$work/python.log"; fail "import erasefx failed"; }
as_user python3 -c "
import erasefx, numpy
a = numpy.zeros((6, 8, 3), numpy.uint8)
out = erasefx.render('Push', a, a + 200, 1.0, 'packed')
print(erasefx.__file__, len(erasefx.transitions()), int(out.min()))" > "$work/python.log" 2>&1 ||
  { cat "$work/python.log"; fail "the installed module does not render"; }
[ "$(cat "$work/python.log")" = "/usr/lib/python3/dist-packages/erasefx/__init__.py 16 200" ] ||
  { cat "$work/python.log"; fail "not the installed module, or a wrong render"; }

# Kdenlive reads every kdenlive/transitions folder of its data folders
# (/usr/share among them); each file names the service of the MLT module that
# its engine, melt, loads.
echo "== package: Kdenlive's files"
as_user timeout -k 5 120 melt -query transitions > "$work/transitions" 2>&1 || true
for file in /usr/share/kdenlive/transitions/erasefx_*.xml; do
  tag=$(sed -n 's/.*<transition[^>]* tag="\([^"]*\)".*/\1/p' "$file")
  name=$(basename "$file" .xml)
  [ "$tag" = "erasefx.${name#erasefx_}" ] || fail "$file names \"$tag\""
  grep -q -- "- $tag\$" "$work/transitions" ||
    fail "melt does not offer $tag, which $file names"
done

# OBS loads every module of its system folder; ours finds the host
# libraries and the plug-in in /usr/lib, two folders up.
if [ "$obs" = 1 ]; then
  echo "== package: OBS's module"
  module=/usr/lib/x86_64-linux-gnu/obs-plugins/erasefx.so
  missing=$(as_user ldd "$module" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$module lacks libraries: $missing"
  [ -e "$(dirname "$module")/../../liberasefx.so" ] || fail "$module cannot reach /usr/lib/liberasefx.so"
  for library in libTarn_ImageProc.so libQorLogger.so; do
    found=$(as_user ldd "$module" | sed -n "s|^\s*$library => \(\S*\) .*|\1|p")
    [ -n "$found" ] && [ "$(readlink -f "$found")" = /usr/lib/$library ] ||
      fail "$module does not take $library from /usr/lib (ldd: ${found:-nothing})"
  done
  # OBS itself, headless with a HOME of its own and no user's plugin: it
  # loads the module from its system folder and switches scenes with Push.
  if command -v obs > /dev/null; then
    /usr/bin/python3 "$root/scripts/obs_stage.py" --installed "$work/obs" ||
      fail "OBS did not use the installed module"
  fi
fi

echo "== package: apt-get remove"
apt_get remove erasefx > "$work/remove.log" 2>&1 ||
  { cat "$work/remove.log"; fail "apt-get remove failed"; }
! installed || fail "erasefx is still installed after apt-get remove"
left=$( (grep -v '/$' "$work/contents" || true) | while read -r file; do
          [ ! -e "$file" ] || echo "$file"
        done
        while read -r folder; do
          [ ! -d "$folder" ] || echo "$folder"
        done < "$work/made-folders")
[ -z "$left" ] || fail "left after apt-get remove:
$left"
echo "   none of its $(grep -vc '/$' "$work/contents") files and none of the" \
     "$(wc -l < "$work/made-folders") folders installing made are left"
