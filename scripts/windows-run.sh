#!/usr/bin/env bash
# Runs a Windows program under Wine: Debian's wine64 loader, headless, with
# a private prefix under build/ (made on first use) and Wine's own messages
# off. The program's exit status is this script's.
#   scripts/windows-run.sh build/windows/bin/test_plugin_table_test.exe [args]
# With --wineserver first, runs the prefix's wineserver with the arguments
# instead (-p keeps it up between programs, -k ends it).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${ERASEFX_WINEPREFIX:-$root/build/windows-wine}
export WINEDEBUG=${ERASEFX_WINEDEBUG:--all}
# No desktop integration, no prompts to install Mono or Gecko.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
wine=${ERASEFX_WINE:-}
if [ -z "$wine" ]; then
  for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then wine=$candidate; break; fi
  done
fi
[ -n "$wine" ] || { echo "error: no wine64 loader (Debian: wine64)" >&2; exit 127; }
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server=wineserver

# Programs started at once must not each make the prefix.
if [ ! -f "$WINEPREFIX/.ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9> "$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.ready" ]; then
    "$wine" wineboot --init > /dev/null 2>&1
    # (the prefix is complete once its server has written it out)
    "$server" -w 2> /dev/null || true
    touch "$WINEPREFIX/.ready"
  fi
  flock -u 9
  exec 9>&-
fi
if [ "${1:-}" = --wineserver ]; then
  shift
  exec "$server" "$@"
fi
# On a heavily loaded machine Wine now and then fails to start a program:
# it exits at once, having printed nothing. Such a start is tried once more
# (and said so); a program that ran and failed has always printed something.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
for attempt in 1 2; do
  set +e
  "$wine" "$@" | tee "$output"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -eq 0 ] || [ -s "$output" ] || [ "$attempt" -eq 2 ]; then break; fi
  echo "windows-run: $1 exited with $status before printing anything; starting it once more" >&2
done
exit "$status"
