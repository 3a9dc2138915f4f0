#!/usr/bin/env bash
# The npm package as web developers take it: installed from its tarball
# into a folder with esbuild, Vite, webpack, Rollup and TypeScript from npm
# (tests/wasm/bundlers/package.json, at fixed versions; installed once into
# build/npm-tools and again only when the lock file changes), then
#   1. each bundler builds tests/wasm/bundlers/app (a page that imports
#      'erasefx' and draws one frame) with its plain command, no plugins
#      beyond Rollup's usual node-resolve and no configuration; headless
#      Chromium loads each built page, and Vite's dev server's, and the
#      canvas must equal `erasefx render` byte for byte; an esbuild bundle
#      for Node, run alone in another folder, prints the same frame;
#   2. tsc --strict on the declarations: a file using the package as the
#      README does (DOM and Node libraries) must compile, and each line of a
#      file of misuses must fail.
# Brings build/wasm up to date (scripts/wasm-build.sh) and builds
# build/release's erasefx if it is missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/wasm"
tools="$root/build/npm-tools"
native="$root/build/release"
jobs=${ERASEFX_JOBS:-$(nproc)}
source_dir="$root/tests/wasm/bundlers"

bash "$root/scripts/wasm-build.sh" > /dev/null  # (up to date after the wasm stage)
tarball="$build/package/$(cat "$build/package-name.txt")"
if [ ! -x "$native/bin/erasefx" ]; then
  [ -f "$native/CMakeCache.txt" ] ||
    (cd "$root" && cmake --preset release) > "$root/build/release.configure.log" 2>&1
  cmake --build "$native" -j "$jobs" --target erasefx_cli > /dev/null
fi

echo "== bundlers and TypeScript from npm"
mkdir -p "$tools"
stamp=$(sha256sum "$source_dir/package-lock.json" | cut -d' ' -f1)
if [ "$(cat "$tools/lock.sha256" 2>/dev/null)" != "$stamp" ] || [ ! -d "$tools/node_modules" ]; then
  cp "$source_dir/package.json" "$source_dir/package-lock.json" "$tools/"
  (cd "$tools" && npm ci --no-audit --no-fund --loglevel=error)
  echo "$stamp" > "$tools/lock.sha256"
fi
rm -rf "$tools/app" "$tools/dist" "$tools/types"
cp -r "$source_dir/app" "$source_dir/types" "$tools/"
(cd "$tools" && npm install --no-save --prefer-offline --no-audit --no-fund --silent "$tarball")
echo "   $(basename "$tarball") installed beside $(cd "$tools" && node -p \
  "['esbuild', 'vite', 'webpack', 'rollup', 'typescript'].map((n) => n + ' ' +
   JSON.parse(require('fs').readFileSync('node_modules/' + n + '/package.json')).version).join(', ')")"

echo "== each bundler builds the page"
bin="$tools/node_modules/.bin"
(
  cd "$tools"
  "$bin/esbuild" app/main.js --bundle --format=esm --outfile=dist/esbuild/main.js --log-level=warning
  "$bin/vite" build app --outDir ../dist/vite --emptyOutDir --logLevel warn
  "$bin/webpack" --mode production --entry ./app/main.js --output-path dist/webpack \
    --output-filename main.js --stats errors-warnings
  "$bin/rollup" app/main.js --file dist/rollup/main.js --format es -p @rollup/plugin-node-resolve \
    --silent
  "$bin/esbuild" app/node.js --bundle --platform=node --format=esm --outfile=dist/node/node.mjs \
    --log-level=warning
)
ERASEFX_NATIVE_BIN="$native/bin" node "$source_dir/check.mjs" "$tools"

echo "== tsc --strict on the declarations"
node "$source_dir/types_check.mjs" "$tools"
