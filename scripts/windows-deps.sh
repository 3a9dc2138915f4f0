#!/usr/bin/env bash
# Builds OpenCV's core module for Windows x64 with MinGW-w64 from Debian's
# source package, once per OpenCV version, into
#   build/windows-deps/opencv-<version>/install
# points build/windows-deps/opencv at it (the windows preset's OpenCV) and
# prints that folder. Later runs find it there and build nothing.
#
# Only the core is built, as a shared library (libopencv_core<ver>.dll) with
# the pthreads parallel loop; zlib is Debian's MinGW build; codecs, IPP,
# OpenCL, Eigen, LAPACK and the rest are off (Debian's source has no
# 3rdparty/ folder to build them from). The apt sources for the source
# package are derived from the machine's configured archive into a private
# apt state under build/windows-deps/apt: the system's apt setup is not
# touched.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$root/build/windows-deps"
toolchain="$root/cmake/toolchain-mingw-w64.cmake"
jobs=${ERASEFX_JOBS:-$(nproc)}
log() { echo "$*" >&2; }
die() { echo "error: $*" >&2; exit 1; }

# The OpenCV version the Linux build uses is the one built for Windows.
version=$(dpkg-query -W -f='${source:Version}' libopencv-core-dev 2> /dev/null || true)
[ -n "$version" ] || die "libopencv-core-dev is not installed"
upstream=${version%%+*}
upstream=${upstream%%-*}
prefix="$deps/opencv-$version/install"
finish() {
  ln -sfn "opencv-$version/install" "$deps/opencv"
  echo "$prefix"
  exit 0
}
if [ -f "$prefix/lib/libopencv_core${upstream//./}.dll.a" ] && [ -f "$prefix/.complete" ]; then
  finish
fi

# --- the source package ------------------------------------------------------
apt_dir="$deps/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial"
# deb-src twins of every deb entry, in both source-list formats.
: > "$apt_dir/parts/derived.sources"
: > "$apt_dir/parts/derived.list"
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t\n]|$)/ && !/(^|\n)Enabled: *no/ {
         gsub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file" >> "$apt_dir/parts/derived.sources"
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] || continue
  sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$file" >> "$apt_dir/parts/derived.list"
done
[ -s "$apt_dir/parts/derived.sources" ] || [ -s "$apt_dir/parts/derived.list" ] ||
  die "no deb entry in the machine's apt sources to derive a deb-src entry from"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/parts/derived.list"
             -o "Dir::Etc::SourceParts=$apt_dir/parts"
             -o "Dir::State::Lists=$apt_dir/lists"
             -o "Dir::Cache=$apt_dir/cache"
             -o Debug::NoLocking=1 -o APT::Sandbox::User=root -q)

work="$deps/opencv-$version"
source_dir="$work/source"
if [ ! -f "$source_dir/modules/core/CMakeLists.txt" ]; then
  log "== fetching Debian's opencv $version source package"
  apt-get "${apt_options[@]}" update > "$deps/apt-update.log" 2>&1 ||
    { cat "$deps/apt-update.log" >&2; die "apt-get update of the source indices failed"; }
  mkdir -p "$work/download"
  (cd "$work/download" && apt-get "${apt_options[@]}" source --download-only "opencv=$version") \
    > "$deps/apt-source.log" 2>&1 ||
    { cat "$deps/apt-source.log" >&2; die "apt-get source opencv=$version failed"; }
  rm -rf "$source_dir"
  dpkg-source --no-check -x "$work/download/opencv_$version.dsc" "$source_dir" \
    > "$deps/dpkg-source.log" 2>&1 ||
    { cat "$deps/dpkg-source.log" >&2; die "unpacking the source package failed"; }
  rm -rf "$work/download"
fi

# --- the build -----------------------------------------------------------------
off=(
  # image and video input/output
  WITH_1394 WITH_FFMPEG WITH_GSTREAMER WITH_JASPER WITH_OPENJPEG WITH_JPEG
  WITH_WEBP WITH_OPENEXR WITH_PNG WITH_TIFF WITH_IMGCODEC_HDR
  WITH_IMGCODEC_SUNRASTER WITH_IMGCODEC_PXM WITH_IMGCODEC_PFM WITH_DSHOW
  WITH_MSMF WITH_VA WITH_VA_INTEL WITH_OBSENSOR
  # user interface, accelerators and outside maths libraries
  WITH_WIN32UI WITH_VTK WITH_IPP WITH_OPENCL WITH_OPENCLAMDFFT
  WITH_OPENCLAMDBLAS WITH_DIRECTX WITH_EIGEN WITH_LAPACK WITH_TBB WITH_OPENMP
  WITH_HALIDE WITH_VULKAN WITH_OPENVX WITH_CAROTENE WITH_ITT WITH_PROTOBUF
  WITH_QUIRC WITH_ADE CV_TRACE
  # nothing from a 3rdparty/ folder
  BUILD_ZLIB BUILD_TIFF BUILD_JPEG BUILD_PNG BUILD_WEBP BUILD_OPENEXR
  BUILD_OPENJPEG BUILD_JASPER BUILD_PROTOBUF BUILD_ITT BUILD_IPP_IW
  # no tests, apps, samples, docs or bindings
  BUILD_TESTS BUILD_PERF_TESTS BUILD_EXAMPLES BUILD_opencv_apps BUILD_DOCS
  BUILD_JAVA BUILD_opencv_python2 BUILD_opencv_python3 BUILD_opencv_js
  INSTALL_TESTS ENABLE_PRECOMPILED_HEADERS OPENCV_GENERATE_PKGCONFIG
)
options=()
for option in "${off[@]}"; do options+=("-D$option=OFF"); done

binary_dir="$work/build"
log "== building OpenCV $upstream core for Windows x64 (MinGW-w64, $jobs jobs)"
rm -rf "$binary_dir" "$prefix"
# OpenCV looks for pthread.h on Unix only; MinGW's posix threads have it, so
# the parallel loop runs on real worker threads. The dispatched CPU-specific
# copies of core's kernels are not built: the plug-in uses only matrix
# headers and the parallel loop.
cmake -S "$source_dir" -B "$binary_dir" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=ON -DBUILD_LIST=core -DCPU_DISPATCH= \
  -DWITH_PTHREADS_PF=ON -DHAVE_PTHREAD=1 -DCMAKE_SHARED_LINKER_FLAGS=-pthread \
  "${options[@]}" > "$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; die "configuring OpenCV failed"; }
grep -q 'Parallel framework: *pthreads' "$work/configure.log" ||
  die "OpenCV was configured without the pthreads parallel loop (see $work/configure.log)"
cmake --build "$binary_dir" -j "$jobs" > "$work/build.log" 2>&1 ||
  { tail -50 "$work/build.log" >&2; die "building OpenCV failed"; }
cmake --install "$binary_dir" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; die "installing OpenCV failed"; }
rm -rf "$binary_dir" "$prefix/share/opencv4/haarcascades" "$prefix/share/opencv4/lbpcascades"
touch "$prefix/.complete"
finish
