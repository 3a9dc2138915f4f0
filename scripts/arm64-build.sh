#!/usr/bin/env bash
# Cross-compiles for 64-bit ARM Linux (the arm64 preset, build/arm64): the
# plug-in library, the host libraries, the command, the frei0r plugins and
# the test programs, against Debian's arm64 libraries unpacked by
# scripts/arm64-deps.sh (cached under build/arm64-deps). Then checks that no
# object of ours holds a fused multiply-add: GCC contracts a * b + c into one
# instruction on aarch64 unless told not to, which changes the last bit of a
# float expression. No source asks for one (no fma call or intrinsic), so
# any fused instruction in an object is a fault of the build's flags.
# Installs what it needs the first time (the cross compilers, qemu-user).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/preset.sh"
build="$root/build/arm64"
jobs=${ERASEFX_JOBS:-$(nproc)}
objdump=aarch64-linux-gnu-objdump
die() { echo "error: $*" >&2; exit 1; }

installed() { dpkg-query -W -f='${Status}' "$1" 2> /dev/null | grep -q 'install ok installed'; }
missing=()
for package in g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user cmake ninja-build \
               dpkg-dev libopencv-core-dev; do
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends \
    "${missing[@]}"
fi

echo "== Debian's arm64 libraries"
arm64_root=$(bash "$root/scripts/arm64-deps.sh")
echo "   $arm64_root"

echo "== configure and build (aarch64 cross build in build/arm64)"
configure_preset arm64 "$build.configure.log" -DERASEFX_ARM64_ROOT="$arm64_root" ||
  die "configuring the arm64 build failed"
(cd "$root" && cmake --build --preset arm64 -j "$jobs") > "$build.build.log" 2>&1 ||
  { tail -50 "$build.build.log"; die "the arm64 build failed"; }
grep -A4 'warning:' "$build.build.log" || true

echo "== what was built"
failures=0
for file in lib/liberasefx.so lib/libTarn_ImageProc.so lib/libQorLogger.so bin/erasefx \
            bin/erasefx_renderer_hashes; do
  if file -b "$build/$file" | grep -q 'ARM aarch64'; then
    echo "  ok    $file is an aarch64 program or library"
  else
    echo "  FAIL  $file: $(file -b "$build/$file" 2>&1)"
    failures=$((failures + 1))
  fi
done
plugins=$(find "$build/frei0r" -name 'erasefx_*.so' | wc -l)
tests=$(find "$build/bin" -name 'test_*' -type f | wc -l)
echo "        $plugins frei0r plugins, $tests test programs"
[ "$plugins" -gt 0 ] || { echo "  FAIL  no frei0r plugins"; failures=$((failures + 1)); }

# --- no fused multiply-add --------------------------------------------------
# Scalar (fmadd, fmsub, fnmadd, fnmsub), Advanced SIMD (fmla, fmls, fmlal,
# fmlsl and their by-element forms, bfmla...), SVE (fmad, fmsb, fnmla,
# fnmls, fnmad, fnmsb) and complex (fcmla) forms.
echo "== no fused multiply-add in our objects"
mapfile -d '' objects < <(find "$build" -name '*.o' -path '*/CMakeFiles/*' -print0)
[ ${#objects[@]} -gt 0 ] || die "no objects in $build"
fused_pattern='[[:space:]](f(n)?m(add|sub|la|ls|ad|sb)|fml[as]l2?|bfml[a-z0-9]*|fcmla)[[:space:]]'
fused=0
for object in "${objects[@]}"; do
  found=$("$objdump" -d --no-show-raw-insn "$object" | grep -cE "$fused_pattern" || true)
  if [ "$found" -gt 0 ]; then
    echo "  FAIL  ${object#"$build"/}: $found fused instruction(s):"
    "$objdump" -d --no-show-raw-insn "$object" | grep -E "$fused_pattern" | head -5
    fused=$((fused + 1))
  fi
done
if [ "$fused" -eq 0 ]; then
  echo "  ok    ${#objects[@]} objects, none with a fused multiply-add"
else
  failures=$((failures + fused))
fi
# The check itself must see one when there is one.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'float f(float a, float b, float c) { return a * b + c; }\n' > "$probe/probe.cpp"
aarch64-linux-gnu-g++ -O2 -ffp-contract=fast -c "$probe/probe.cpp" -o "$probe/probe.o"
if "$objdump" -d --no-show-raw-insn "$probe/probe.o" | grep -qE "$fused_pattern"; then
  echo "  ok    the check finds the fmadd of a contracted a * b + c"
else
  echo "  FAIL  the check misses a contracted a * b + c"
  failures=$((failures + 1))
fi

echo
if [ "$failures" -ne 0 ]; then
  echo "arm64 build: $failures failure(s)"
  exit 1
fi
echo "arm64 build: all passed"
