#!/usr/bin/env bash
# Installs the Debian packages of a list that are not installed yet: by
# default scripts/packages.txt, everything the build and the whole test
# command need; `setup.sh demo` takes scripts/packages-demo.txt, what the
# demo alone needs. Needs root (or sudo) only when something is missing.
# apt's own lines go to a log, shown when it fails.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
list=$here/packages.txt
npm_too=1
case "${1:-}" in
  '') ;;
  demo) list=$here/packages-demo.txt npm_too=0 ;;
  *) echo "usage: scripts/setup.sh [demo]" >&2; exit 2 ;;
esac

missing=()
while read -r package; do
  case "$package" in ''|'#'*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done < "$list"
# npm for the JavaScript package: Debian's, unless a Node of its own
# brought one.
if [ "$npm_too" = 1 ] && ! command -v npm > /dev/null; then
  missing+=(npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp "${TMPDIR:-/tmp}/erasefx-apt.XXXXXX")
if ! { "${sudo_cmd[@]}" apt-get update -q &&
       "${sudo_cmd[@]}" apt-get install -y -q -o DPkg::Lock::Timeout=900 \
         --no-install-recommends "${missing[@]}"; } > "$log" 2>&1; then
  tail -30 "$log" >&2
  echo "scripts/setup.sh: installing the packages failed (apt's output above)" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
echo "Installed ${#missing[@]} packages"
