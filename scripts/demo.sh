#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and the erasefx command, and
# renders the contact sheet of every transition on two built-in pictures.
# Arguments are passed to `erasefx demo` (for example -o sheet.png).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
source "$root/scripts/preset.sh"
configure_preset release "$root/build/release.configure.log"
cmake --build "$root/build/release" -j "$(nproc)" --target erasefx erasefx_cli > "$root/build/demo-build.log" 2>&1 ||
  { tail -50 "$root/build/demo-build.log"; exit 1; }
"$root/build/release/bin/erasefx" demo "$@"
