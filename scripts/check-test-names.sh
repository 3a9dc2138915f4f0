#!/usr/bin/env bash
# Fails when a test of the build tree BUILD is named by something that can
# change from build to build: a parameter printed as its bytes or addresses
# ("# GetParam() = 80-byte object <...>"). Names are the suite, the test and
# the parameter's own name or index, and stay short.
set -euo pipefail
build=$1
names=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
bad=$(printf '%s\n' "$names" | grep -E 'GetParam|#|<|>|^.{121,}$' || true)
if [ -n "$bad" ]; then
  echo "test names that change between builds or run too long:" >&2
  printf '  %s\n' "$bad" >&2
  exit 1
fi
echo "== test names in $build: each stable and short"
