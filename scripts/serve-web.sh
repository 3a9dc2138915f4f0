#!/usr/bin/env bash
# Serves the web page (built into build/wasm/site by scripts/wasm-build.sh)
# on 127.0.0.1 only: scripts/serve-web.sh [PORT], then open
# http://127.0.0.1:PORT/ (8080 unless given).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ -f "$root/build/wasm/site/index.html" ] || bash "$root/scripts/wasm-build.sh"
port=${1:-8080}
echo "http://127.0.0.1:$port/"
# (modules and the Worker need a JavaScript type for .mjs, WebAssembly's own for .wasm)
exec python3 -c '
import functools, http.server, sys
handler = http.server.SimpleHTTPRequestHandler
handler.extensions_map.update({".mjs": "text/javascript", ".wasm": "application/wasm"})
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])),
    functools.partial(handler, directory=sys.argv[2])).serve_forever()
' "$port" "$root/build/wasm/site"
