#!/usr/bin/env bash
# Runs an aarch64 Linux program of the arm64 build under qemu-user, with
# Debian's arm64 libraries (scripts/arm64-deps.sh) as its root:
#   scripts/arm64-run.sh build/arm64/bin/erasefx list
# Paths outside that root (the build tree, the test data) are the host's
# own. ctest starts every test program through this script.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export QEMU_LD_PREFIX=${ERASEFX_ARM64_ROOT:-$root/build/arm64-deps/root}
[ -f "$QEMU_LD_PREFIX/lib/ld-linux-aarch64.so.1" ] ||
  { echo "error: no arm64 root in $QEMU_LD_PREFIX (run scripts/arm64-deps.sh)" >&2; exit 1; }
exec qemu-aarch64 "$@"
