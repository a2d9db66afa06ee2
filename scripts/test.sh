#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
preset=dev
[ "${CI:-}" = "true" ] && preset=ci
cmake --workflow --preset "$preset"
# CI also builds the Debian package, installs it and starts the installed game.
[ "${CI:-}" = "true" ] && scripts/test-package.sh
exit 0
