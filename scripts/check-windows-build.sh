#!/usr/bin/env bash
# Cross-compiles the Windows x64 libraries and test programs with MinGW-w64
# (build/windows), against OpenCV's core built for Windows from Debian's
# source (scripts/windows-deps.sh, cached under build/windows-deps), and
# checks what a host and the plug-in see of the libraries:
#   erasefx.dll        exports GetTransType @1, GetTransCount @2,
#                      GetTransInfo @3 and nothing else;
#                      imports from Tarn_ImageProc.dll by ordinal only, exactly
#                      the ordinals of the functions its code calls (bits 10,
#                      stride 11, width 13, height 14), from QorLogger.dll
#                      exactly QorGetDefaultLogger, and otherwise only from
#                      OpenCV's core DLL and system DLLs (no MinGW runtime
#                      DLL);
#   Tarn_ImageProc.dll exports ordinals 10, 11, 13 and 14, without names;
#   QorLogger.dll      exports QorGetDefaultLogger.
# Installs what it needs the first time (MinGW-w64, Debian's MinGW zlib, the
# tools to unpack a source package, Wine, GoogleTest's source). Exits
# non-zero on any mismatch; scripts/windows-test.sh then runs the programs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/windows"
triple=x86_64-w64-mingw32
objdump=$triple-objdump
nm=$triple-nm
dlltool=$triple-dlltool
jobs=${ERASEFX_JOBS:-$(nproc)}

failures=0
pass() { echo "  ok    $*"; }
fail() { echo "  FAIL  $*"; failures=$((failures + 1)); }
die() { echo "error: $*" >&2; exit 1; }

# --- tools -----------------------------------------------------------------
install_packages() {
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "Installing: $*"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "$@"
}

installed() { dpkg-query -W -f='${Status}' "$1" 2> /dev/null | grep -q 'install ok installed'; }
missing=()
for package in g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev \
               cmake make dpkg-dev xz-utils libopencv-core-dev googletest wine64; do
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then install_packages "${missing[@]}"; fi

echo "== OpenCV core for Windows"
opencv_root=$(bash "$root/scripts/windows-deps.sh")
echo "   $opencv_root"

# --- build -----------------------------------------------------------------
mkdir -p "$build"
# The windows preset: the toolchain, the tests, OpenCV from windows-deps.sh.
configure() {
  (cd "$root" && cmake --preset windows -DERASEFX_OPENCV_ROOT="$opencv_root") \
    > "$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; die "configure failed"; }
}

build_targets() {
  cmake --build "$build" -j "$jobs" --target "$@" > "$build/build.log" 2>&1 ||
    { cat "$build/build.log"; die "build of $* failed"; }
  grep -A4 'warning:' "$build/build.log" || true
}

echo "== configure (MinGW-w64 cross build in build/windows)"
configure

echo "== compile every object, link Tarn_ImageProc.dll and QorLogger.dll"
build_targets erasefx_objects Tarn_ImageProc QorLogger
# The plug-in's sources, as the configure step chose them for Windows
# (plugin_sources.txt); objects of sources since removed may still lie in the
# build folder and are not looked at.
objects=()
while read -r relative; do
  source="$root/$relative"
  object="$build/CMakeFiles/erasefx_objects.dir/$relative.obj"
  if [ -f "$object" ] && [ "$object" -nt "$source" ]; then
    pass "compiled $relative"
    objects+=("$object")
  else
    fail "no object for $relative"
  fi
done < "$build/plugin_sources.txt"
[ ${#objects[@]} -gt 0 ] || die "no objects were compiled"

# Symbols the objects need from outside themselves.
undefined_symbols() {
  "$nm" --undefined-only --format=just-symbols "${objects[@]}" | sort -u > "$build/undefined.txt"
  "$nm" --defined-only --format=just-symbols "${objects[@]}" | sort -u > "$build/defined.txt"
  comm -23 "$build/undefined.txt" "$build/defined.txt"
}
mapfile -t external < <(undefined_symbols)

echo "== link erasefx.dll against OpenCV's core, build the test programs"
build_targets all
opencv_implib=$(echo "$opencv_root"/lib/libopencv_core*.dll.a)
opencv_dll=$("$dlltool" --identify "$opencv_implib")

# --- checks ----------------------------------------------------------------
dll_erasefx="$build/bin/erasefx.dll"
dll_image="$build/bin/Tarn_ImageProc.dll"
dll_logger="$build/bin/QorLogger.dll"

# "ORDINAL NAME" per export, NAME "-" for an export by ordinal alone.
exports_of() {
  "$objdump" -p "$1" | awk '
    /^Export Address Table -- Ordinal Base/ { base = $NF; section = "eat"; next }
    /^\[Ordinal\/Name Pointer\] Table/ { section = "names"; next }
    /^$/ { section = "" }
    section == "eat" && /Export RVA|Forwarder RVA/ {
      line = $0; sub(/.*\+base\[ */, "", line); split(line, f, /[] ]+/)
      if (f[2] != "0" && f[2] !~ /^0+$/) ordinal[f[1] + 0] = 1
    }
    section == "names" && /^\t\[/ {
      line = $0; sub(/^\t\[ */, "", line); split(line, f, /[] ]+/)
      name[f[1] + base] = f[2]
    }
    END { for (o in ordinal) print o, (o in name ? name[o] : "-") }' | sort -n
}

# The DLLs a library imports from, one a line.
imported_dlls() {
  "$objdump" -p "$1" | sed -n 's/^\tDLL Name: //p'
}

# "ordinal HEX" or "name NAME" per function imported from DLL $2.
imports_from() {
  "$objdump" -p "$1" | awk -v dll="$2" '
    /^\tDLL Name: / { inside = ($3 == dll); next }
    inside && /^$/ { inside = 0 }
    inside && /^\t[0-9a-f]+\t/ {
      if ($NF == "<none>" && $1 ~ /^8000000000000/) print "ordinal", $2
      else print "name", $NF
    }'
}

hex_to_decimal() { echo $((16#$1)); }

echo "== checks"
for dll in "$dll_erasefx" "$dll_image" "$dll_logger"; do
  if grep -q 'file format pei-x86-64' <<< "$("$objdump" -f "$dll")"; then
    pass "$(basename "$dll") is a Windows x64 DLL"
  else
    fail "$(basename "$dll") is not a Windows x64 DLL"
  fi
done

# erasefx.dll: the three discovery functions and nothing else.
expected_exports=$'1 GetTransType\n2 GetTransCount\n3 GetTransInfo'
actual_exports=$(exports_of "$dll_erasefx")
if [ "$actual_exports" = "$expected_exports" ]; then
  pass "erasefx.dll exports exactly: $(echo "$actual_exports" | paste -sd, | sed 's/,/, /g')"
else
  fail "erasefx.dll exports differ; expected:"$'\n'"$expected_exports"$'\n'"got:"$'\n'"$actual_exports"
fi

# Tarn_ImageProc.dll: the four pixel functions by ordinal alone.
declare -A image_ordinals=([ImageGetBits]=10 [ImageGetStride]=11
                           [ImageGetWidth]=13 [ImageGetHeight]=14)
image_exports=$(exports_of "$dll_image")
for function in ImageGetBits ImageGetStride ImageGetWidth ImageGetHeight; do
  ordinal=${image_ordinals[$function]}
  if grep -qx "$ordinal -" <<< "$image_exports"; then
    pass "Tarn_ImageProc.dll exports $function as ordinal $ordinal, without a name"
  else
    fail "Tarn_ImageProc.dll: no nameless export at ordinal $ordinal ($function); exports:"$'\n'"$image_exports"
  fi
done

if grep -q ' QorGetDefaultLogger$' <<< "$(exports_of "$dll_logger")"; then
  pass "QorLogger.dll exports QorGetDefaultLogger"
else
  fail "QorLogger.dll does not export QorGetDefaultLogger"
fi

# erasefx.dll's imports from Tarn_ImageProc.dll: by ordinal, as the code calls.
expected_ordinals=()
for function in "${!image_ordinals[@]}"; do
  if grep -qx "__imp_$function" <<< "$(printf '%s\n' "${external[@]}")"; then
    expected_ordinals+=("${image_ordinals[$function]}")
  fi
done
expected_ordinals_text=$(printf '%s\n' "${expected_ordinals[@]}" | sort -n | paste -sd' ')
image_imports=$(imports_from "$dll_erasefx" Tarn_ImageProc.dll)
if grep -q '^name ' <<< "$image_imports"; then
  fail "erasefx.dll imports from Tarn_ImageProc.dll by name:"$'\n'"$(grep '^name ' <<< "$image_imports")"
fi
actual_ordinals_text=$(grep '^ordinal ' <<< "$image_imports" | while read -r _ hex; do
  hex_to_decimal "$hex"; done | sort -n | paste -sd' ')
if [ -z "$expected_ordinals_text" ]; then
  fail "the objects call none of ImageGetBits/Stride/Width/Height"
elif [ "$actual_ordinals_text" = "$expected_ordinals_text" ]; then
  pass "erasefx.dll imports from Tarn_ImageProc.dll by ordinal only: $actual_ordinals_text (the ones its code calls)"
else
  fail "erasefx.dll imports Tarn_ImageProc.dll ordinals '$actual_ordinals_text', its code calls '$expected_ordinals_text'"
fi

logger_imports=$(imports_from "$dll_erasefx" QorLogger.dll)
if [ "$logger_imports" = "name QorGetDefaultLogger" ]; then
  pass "erasefx.dll imports from QorLogger.dll exactly QorGetDefaultLogger"
else
  fail "erasefx.dll imports from QorLogger.dll:"$'\n'"${logger_imports:-nothing}"
fi

if grep -qx 'name DisableThreadLibraryCalls' <<< "$(imports_from "$dll_erasefx" KERNEL32.dll)"; then
  pass "erasefx.dll calls DisableThreadLibraryCalls (its library entry is linked in)"
else
  fail "erasefx.dll does not import DisableThreadLibraryCalls: no library entry"
fi

# Nothing but the two host libraries, OpenCV and the system.
while read -r dll; do
  case "$dll" in
    Tarn_ImageProc.dll|QorLogger.dll|KERNEL32.dll|msvcrt.dll|api-ms-win-*) ;;
    *)
      if [ "$dll" = "$opencv_dll" ]; then
        pass "erasefx.dll imports OpenCV from $dll"
      else
        fail "erasefx.dll imports from unexpected $dll"
      fi ;;
  esac
done < <(imported_dlls "$dll_erasefx")
pass "erasefx.dll imports from: $(imported_dlls "$dll_erasefx" | paste -sd' ')"

echo
if [ "$failures" -ne 0 ]; then
  echo "Windows build check: $failures mismatch(es)"
  exit 1
fi
echo "Windows build check: all passed"
