#!/usr/bin/env bash
# The ARM stage: the 64-bit ARM Linux build (scripts/arm64-build.sh, into
# build/arm64, with its check for fused multiply-adds), run on this machine
# under qemu-user:
#   1. the whole test suite through ctest (the arm64 preset starts every
#      program through scripts/arm64-run.sh): the kernel harness and the
#      reference sweep at each ARM level (plain and neon), the transitions,
#      the contract over the table, the reliability suites, the command's
#      end-to-end tests (the command under qemu, Debian's ffmpeg beside it)
#      and the frei0r adapter's. Left out: melt's tests, as this machine's
#      melt cannot load aarch64 plugins, and the command's test of a user's
#      thread limit (the arm64 test preset's filter), which would count
#      qemu's own thread among the command's;
#      The example of docs/arm64.md then runs as written;
#   2. the renderer-hash battery (tests/platform) at each ARM level, beside
#      Linux x86-64's (build/release), Windows' (build/windows, when the
#      Windows stage has run) and the WebAssembly module's (build/wasm, when
#      the JavaScript stage has run): every aarch64 line must be Linux
#      x86-64's, "far" lines included (the same C library's sin and cos);
#      the other lines must be Windows' and WebAssembly's too. The four
#      columns side by side: build/arm64/hashes-table.txt;
#   3. the arm64 Debian package from the same cpack configuration: its
#      contents (dpkg -c), its architecture, every packaged program and
#      library an aarch64 one that finds ours through $ORIGIN, every library
#      it needs in the package or in a package it depends on; then, unpacked,
#      its command lists the transitions and draws the contact sheet of the
#      x86-64 command, pixel for pixel.
# Exits non-zero when any part fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/preset.sh"
build="$root/build/arm64"
linux="$root/build/release"
jobs=${ERASEFX_JOBS:-$(nproc)}
run="$root/scripts/arm64-run.sh"
readelf=aarch64-linux-gnu-readelf
die() { echo "error: $*" >&2; exit 1; }

status=0
pass() { echo "   ok    $*"; }
fail() { echo "   FAIL  $*"; status=1; }

bash "$root/scripts/arm64-build.sh"
arm64_root=$(readlink -f "$root/build/arm64-deps/root")
export ERASEFX_ARM64_ROOT=$arm64_root

# ERASEFX_ARM64_SUITE=exactness runs only the parts that hold the bytes to
# the plain code and the references (kernels, references, transitions,
# contract, frame, plug-in table): the command's end-to-end tests are most
# of the suite's time under qemu.
suite=()
case "${ERASEFX_ARM64_SUITE:-all}" in
  all) ;;
  exactness) suite=(-L '^(kernels|kernels_arm|reference|transitions|contract|frame|plugin|record_sizes)$') ;;
  *) die "ERASEFX_ARM64_SUITE is all or exactness, not '$ERASEFX_ARM64_SUITE'" ;;
esac
echo "== the test suite under qemu-user (${ERASEFX_ARM64_SUITE:-all})"
(cd "$root" && ctest --preset arm64 -j "$jobs" "${suite[@]}") || status=1

echo "== the guide's example, as written"
example=$(awk '/^```sh/ { block = 1; next } block && /^```/ { block = 0 } block' \
          "$root/docs/arm64.md")
if [ -z "$example" ]; then
  fail "no example in docs/arm64.md"
elif output=$(cd "$root" && bash -euo pipefail -c "$example" 2>&1) &&
     grep -q '16 transitions' <<< "$output"; then
  pass "$(head -1 <<< "$example")"
else
  fail "the guide's example:"$'\n'"$output"
fi

echo "== the same bytes on aarch64, x86-64, Windows and WebAssembly"
if [ ! -x "$linux/bin/erasefx_renderer_hashes" ]; then
  configure_preset release "$root/build/release.configure.log" ||
    die "configuring the Linux build failed"
fi
cmake --build "$linux" -j "$jobs" --target erasefx_renderer_hashes > /dev/null
"$linux/bin/erasefx_renderer_hashes" > "$build/hashes-linux.txt" &
linux_pid=$!
# Both ARM levels at once: each is one thread under qemu. The neon level on
# an emulated Cortex-A53, a core of the first 64-bit ARM generation
# (ARMv8.0), so that no instruction of a later one slips in.
QEMU_CPU=cortex-a53 "$run" "$build/bin/erasefx_renderer_hashes" > "$build/hashes-arm64.txt" &
best_pid=$!
ERASEFX_SIMD=plain "$run" "$build/bin/erasefx_renderer_hashes" > "$build/hashes-arm64-plain.txt"
wait "$best_pid" || fail "the aarch64 battery did not finish"
wait "$linux_pid" || fail "the x86-64 battery did not finish"

cases=$(grep -c ': ' "$build/hashes-linux.txt" || true)
if [ "$cases" -gt 0 ] && cmp -s "$build/hashes-linux.txt" "$build/hashes-arm64.txt"; then
  pass "aarch64 (neon, Cortex-A53) and Linux x86-64: $cases cases, the same hashes"
else
  fail "aarch64 draws other bytes than Linux x86-64 ($cases cases):"
  diff "$build/hashes-linux.txt" "$build/hashes-arm64.txt" | head -40 || true
fi
if cmp -s "$build/hashes-arm64.txt" "$build/hashes-arm64-plain.txt"; then
  pass "aarch64 with ERASEFX_SIMD=plain: the same hashes"
else
  fail "aarch64 with ERASEFX_SIMD=plain draws other bytes than at neon:"
  diff "$build/hashes-arm64.txt" "$build/hashes-arm64-plain.txt" | head -20 || true
fi
# Windows and WebAssembly: the lines outside "far", which depend on their
# runtimes' sin and cos of huge arguments (counted by the Windows stage).
columns=("$build/hashes-linux.txt" "$build/hashes-arm64.txt")
grep -v '^far ' "$build/hashes-arm64.txt" > "$build/hashes-arm64.exact.txt" || true
for other in windows:"$root/build/windows/hashes-windows.txt" \
             wasm:"$root/build/wasm/hashes-wasm.txt"; do
  name=${other%%:*}
  file=${other#*:}
  if [ ! -f "$file" ]; then
    echo "   (no $name hashes in $file: its stage makes them)"
    continue
  fi
  tr -d '\r' < "$file" | grep -v '^far ' > "$build/hashes-$name.exact.txt" || true
  if cmp -s "$build/hashes-arm64.exact.txt" "$build/hashes-$name.exact.txt"; then
    pass "aarch64 and $name: the same hashes outside the far lines"
  else
    fail "aarch64 draws other bytes than $name:"
    diff "$build/hashes-arm64.exact.txt" "$build/hashes-$name.exact.txt" | head -20 || true
  fi
  columns+=("$file")
done
# "case: linux-hash arm64-hash [windows-hash] [wasm-hash]"
table=("${columns[0]}")
for i in "${!columns[@]}"; do
  [ "$i" -eq 0 ] && continue
  tr -d '\r' < "${columns[$i]}" | sed 's/.*: //' > "$build/hashes-column-$i.txt"
  table+=("$build/hashes-column-$i.txt")
done
paste -d ' ' "${table[@]}" > "$build/hashes-table.txt"
rm -f "$build"/hashes-column-*.txt
echo "   $(wc -l < "$build/hashes-table.txt") lines side by side in build/arm64/hashes-table.txt"

echo "== the arm64 Debian package"
(cd "$build" && cpack -G DEB) > "$build/cpack.log" 2>&1 ||
  { cat "$build/cpack.log"; die "cpack failed"; }
deb="$build/package/erasefx_$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")_arm64.deb"
[ -f "$deb" ] || die "no package $deb"
echo "   $(basename "$deb"):"
dpkg -c "$deb" | sed 's/^/     /'
[ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] && pass "Architecture: arm64" ||
  fail "Architecture: $(dpkg-deb -f "$deb" Architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "   Depends: $depends"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for wanted in usr/bin/erasefx usr/lib/liberasefx.so usr/lib/libTarn_ImageProc.so \
              usr/lib/libQorLogger.so usr/lib/frei0r-1/erasefx_push.so; do
  [ -f "$unpacked/$wanted" ] || fail "the package lacks /$wanted"
done
# Each NEEDED library: one of ours in the package, or one whose shlibs line
# in the arm64 tree names a package of the Depends.
depends_packages=$(tr ',' '\n' <<< "$depends" | awk '{print $1}')
elf_count=0
while IFS= read -r -d '' file; do
  file -b "$file" | grep -q '^ELF' || continue
  elf_count=$((elf_count + 1))
  relative=${file#"$unpacked"}
  file -b "$file" | grep -q 'ARM aarch64' || fail "$relative is not an aarch64 file"
  runpath=$("$readelf" -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  case "$runpath" in
    ''|'$ORIGIN'*) ;;
    *) fail "$relative has the RUNPATH $runpath" ;;
  esac
  while read -r needed; do
    if [ -n "$(find "$unpacked/usr/lib" -maxdepth 1 -name "$needed")" ]; then continue; fi
    name=${needed%%.so.*}
    version=${needed#*.so.}
    package=$(awk -v n="$name" -v v="$version" '$1 == n && $2 == v { print $3; exit }' \
              "$arm64_root/shlibs")
    if [ -z "$package" ] || ! grep -qx "$package" <<< "$depends_packages"; then
      fail "$relative needs $needed, which no package of the Depends gives"
    fi
  done < <("$readelf" -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done < <(find "$unpacked" -type f -print0)
pass "$elf_count aarch64 files; each library they need is packaged or depended on"

# The packaged command, from its own folder, as a user of an arm64 machine
# runs it.
listed=$(QEMU_LD_PREFIX=$arm64_root qemu-aarch64 "$unpacked/usr/bin/erasefx" list) ||
  fail "the packaged command's list failed"
if grep -q '16 transitions' <<< "$listed" && grep -q "$unpacked/usr/bin/../lib/liberasefx.so" <<< "$listed"; then
  pass "the packaged command lists the 16 transitions of the packaged library"
else
  fail "the packaged command's list:"$'\n'"$listed"
fi
if [ -x "$linux/bin/erasefx" ] || cmake --build "$linux" -j "$jobs" --target erasefx_cli > /dev/null; then
  QEMU_LD_PREFIX=$arm64_root qemu-aarch64 "$unpacked/usr/bin/erasefx" demo -q \
    -o "$unpacked/demo-arm64.png" > /dev/null || fail "the packaged command's demo failed"
  "$linux/bin/erasefx" demo -q -o "$unpacked/demo-x86-64.png" > /dev/null
  pixels() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgba - | sha256sum; }
  if [ "$(pixels "$unpacked/demo-arm64.png")" = "$(pixels "$unpacked/demo-x86-64.png")" ]; then
    pass "the packaged command's contact sheet is the x86-64 command's, pixel for pixel"
  else
    fail "the packaged command's contact sheet differs from the x86-64 command's"
  fi
fi

echo
if [ "$status" -ne 0 ]; then
  echo "ARM stage: FAILED"
  exit 1
fi
echo "ARM stage: all passed"
