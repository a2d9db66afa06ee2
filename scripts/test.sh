#!/usr/bin/env bash
# Installs what is missing, builds everything, runs every test and checks the formatting (with
# clang-tidy's findings on the files of the last commit); on CI also the package and fresh
# fuzzing. Exits non-zero on any failure.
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
# CI also fuzzes every target afresh for 30 s (clang's libFuzzer; some five minutes with the
# build); the tests above already replayed every corpus.
[ "${CI:-}" = "true" ] && scripts/fuzz.sh "${QM_CI_FUZZ_SECONDS:-30}"
exit 0
