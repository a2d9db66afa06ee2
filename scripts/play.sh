#!/usr/bin/env bash
# Installs what is missing, builds the release game and starts it. Options go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --workflow --preset release >/dev/null
exec build/release/src/app/quillmoor "$@"
