#!/usr/bin/env bash
# The browser build's test: headless Chromium, driven through its DevTools protocol, against
# the desktop build made from the same sources (build/web-host, made here when missing), and a
# run against quillmoor-backend --cors.
# Run scripts/build-web.sh first. `scripts/test-web.sh --screenshots docs/screenshots` also
# refreshes the README's browser pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/web/game.wasm ] || { echo "test-web: build/web is not built; run scripts/build-web.sh" >&2; exit 1; }
cmake --build build/web-host --target quillmoor quillmoor-backend -j "${QM_WEB_JOBS:-4}" >/dev/null
# The DevTools client speaks through Debian's WebSocket library (node-ws).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
exec timeout 900 node web/test/web_test.js --native build/web-host/src/app/quillmoor \
  --backend build/web-host/backend/quillmoor-backend "$@"
