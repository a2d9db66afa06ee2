#!/usr/bin/env bash
# Installs what is missing, builds everything, runs every test and checks the formatting (with
# clang-tidy's findings on the files of the last commit). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
preset=dev
[ "${CI:-}" = "true" ] && preset=ci
cmake --workflow --preset "$preset"
scripts/check-style.sh "build/$preset"
# CI also builds the Debian package, installs it and starts the installed game.
[ "${CI:-}" = "true" ] && scripts/test-package.sh
# CI also builds the browser version and plays it in headless Chromium against the desktop's.
if [ "${CI:-}" = "true" ]; then
  scripts/build-web.sh
  scripts/test-web.sh
fi
exit 0
