#!/usr/bin/env bash
# The tree's formatting and the curated clang-tidy checks, as part of the test command.
#   scripts/check-style.sh [BUILD_DIR]
# clang-format: every C++ file git tracks must be formatted (.clang-format at the root).
# clang-tidy: the C++ files changed since QM_TIDY_BASE (default: the last commit), with the
# compile commands of BUILD_DIR (default build/dev); its findings are printed for the author to
# read. They do not fail the check: Debian's clang 14 cannot parse some C++20 that g++ 12 builds
# (structured bindings captured by lambdas), so its errors are not always ours.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"

mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/layering/fixture/')
if ! clang-format --dry-run -Werror "${files[@]}" 2> /tmp/qm-format.$$; then
  grep -E '^[^ ].*(warning|error):' /tmp/qm-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
  rm -f /tmp/qm-format.$$
  echo "check-style: run clang-format -i on the files above" >&2
  exit 1
fi
rm -f /tmp/qm-format.$$

base="${QM_TIDY_BASE:-HEAD~1}"
if [ -f "$build/compile_commands.json" ] && git rev-parse -q --verify "$base" > /dev/null; then
  mapfile -t changed < <(git diff --name-only --diff-filter=AM "$base" -- 'src/*.cpp' 'backend/*.cpp' 'tools/*.cpp')
  if [ ${#changed[@]} -gt 0 ]; then
    echo "clang-tidy on ${#changed[@]} changed files"
    clang-tidy -p "$build" --quiet "${changed[@]}" 2>/dev/null | grep -E 'warning:|error:' || true
  fi
fi
echo "check-style: ok"
