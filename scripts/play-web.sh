#!/usr/bin/env bash
# Serves the browser build (build/web, made by scripts/build-web.sh) on this machine only and
# prints the address to open. `scripts/play-web.sh [PORT]` (default 8080); Ctrl+C stops it.
# Query settings: ?backend=http://127.0.0.1:PORT (a quillmoor-backend started with
# --cors http://127.0.0.1:THIS_PORT), ?autoplay=1&seed=1&frames=3600&summary=1.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
[ -f build/web/index.html ] && [ -f build/web/game.wasm ] ||
  { echo "play-web: build/web is not built; run scripts/build-web.sh" >&2; exit 1; }
echo "Quillmoor in the browser: http://127.0.0.1:$port/"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web
