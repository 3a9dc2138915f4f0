#!/usr/bin/env bash
# Unpacks Debian's arm64 builds of what the aarch64 cross build links and
# runs with (OpenCV's core, imgproc and imgcodecs, GoogleTest, the header
# packages of the command and the frei0r plugins, and every library they
# need, down to the C library) into one folder tree, once per OpenCV
# version:
#   build/arm64-deps/opencv-<version>/root
# with the libraries' shlibs lines in its file shlibs (for the arm64
# Debian package's Depends), points build/arm64-deps/root at it (the arm64 preset's libraries, and the
# root qemu-user runs the programs in) and prints that folder. Later runs
# find it there and fetch nothing.
#
# The packages come through a private apt state under build/arm64-deps/apt
# (arm64 only, an empty list of installed packages), derived from the
# machine's configured archive, and are unpacked with dpkg -x: the system's
# dpkg, its architectures and its apt setup are not touched. The C library's
# headers and the compiler's own development files are the cross
# compiler's (crossbuild packages), so those packages are left out of the
# tree: only their run-time libraries are unpacked.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$root/build/arm64-deps"
log() { echo "$*" >&2; }
die() { echo "error: $*" >&2; exit 1; }

wanted=(libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libgtest-dev
        libcli11-dev nlohmann-json3-dev frei0r-plugins-dev)
# The cross compiler's: headers of the C library and the kernel, and tools.
left_out=(libc6-dev libc-dev-bin linux-libc-dev libcrypt-dev libtirpc-dev libnsl-dev
          rpcsvc-proto)

# The arm64 OpenCV is the version the Linux build uses.
version=$(dpkg-query -W -f='${Version}' libopencv-core-dev 2> /dev/null || true)
[ -n "$version" ] || die "libopencv-core-dev is not installed"
tree="$deps/opencv-$version/root"
finish() {
  ln -sfn "opencv-$version/root" "$deps/root"
  echo "$tree"
  exit 0
}
[ -f "$tree/.complete" ] && finish

# --- a private apt state for arm64 ----------------------------------------------
apt_dir="$deps/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial" \
         "$apt_dir/state"
: > "$apt_dir/state/status"
: > "$apt_dir/parts/machine.list"
rm -f "$apt_dir/parts/"*.sources
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] && cp "$file" "$apt_dir/parts/"
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] && grep -E '^[[:space:]]*deb[[:space:]]' "$file" >> "$apt_dir/parts/machine.list"
done
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/parts/machine.list"
             -o "Dir::Etc::SourceParts=$apt_dir/parts"
             -o "Dir::State::Lists=$apt_dir/lists"
             -o "Dir::State::status=$apt_dir/state/status"
             -o "Dir::Cache=$apt_dir/cache"
             -o APT::Architecture=arm64 -o APT::Architectures::=arm64
             -o Debug::NoLocking=1 -o APT::Sandbox::User=root -q)

log "== fetching Debian's arm64 packages (OpenCV $version)"
apt-get "${apt_options[@]}" update > "$deps/apt-update.log" 2>&1 ||
  { cat "$deps/apt-update.log" >&2; die "apt-get update of the arm64 indices failed"; }
pins=()
for package in libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev; do
  pins+=("$package=$version")
done
apt-get "${apt_options[@]}" install -y --download-only --no-install-recommends \
  "${pins[@]}" "${wanted[@]:3}" > "$deps/apt-download.log" 2>&1 ||
  { cat "$deps/apt-download.log" >&2; die "downloading the arm64 packages failed"; }

# --- one tree ---------------------------------------------------------------------
rm -rf "$tree"
mkdir -p "$tree"
: > "$tree/shlibs"
for deb in "$apt_dir/cache/archives/"*_arm64.deb "$apt_dir/cache/archives/"*_all.deb; do
  [ -f "$deb" ] || continue
  package=$(dpkg-deb -f "$deb" Package)
  printf '%s\n' "${left_out[@]}" | grep -qx "$package" && continue
  dpkg-deb -x "$deb" "$tree"
  # What a package made from this tree depends on for each library, as the
  # library's package says (its shlibs file: "name version dependency").
  dpkg-deb --info "$deb" shlibs >> "$tree/shlibs" 2> /dev/null || true
  # A library described by a symbols file alone ("libc.so.6 libc6 #MINVER#")
  # gets a line of the same form, needing the package's upstream version.
  upstream_version=$(dpkg-deb -f "$deb" Version | sed 's/^[0-9]*://; s/-[^-]*$//')
  dpkg-deb --info "$deb" symbols 2> /dev/null |
    awk -v version="$upstream_version" '/^[^ #|*]/ {
      at = index($1, ".so.")
      if (at) print substr($1, 1, at - 1), substr($1, at + 4), $2, "(>= " version ")"
    }' >> "$tree/shlibs" || true
done
# Links that name an absolute path would leave the tree once qemu-user
# reads it as the root: each is made relative.
while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  case "$target" in
    /*) ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$tree$target")" "$link" ;;
  esac
done < <(find "$tree" -type l -print0)
# The BLAS and LAPACK that update-alternatives would choose on install.
multiarch="$tree/usr/lib/aarch64-linux-gnu"
for alternative in blas/libblas.so.3 lapack/liblapack.so.3; do
  [ -e "$multiarch/$alternative" ] && ln -sfn "$alternative" "$multiarch/$(basename "$alternative")"
done
rm -rf "$tree/usr/share/doc" "$tree/usr/share/man" "$apt_dir/cache/archives/"*.deb
touch "$tree/.complete"
finish
