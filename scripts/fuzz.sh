#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 600) under AddressSanitizer and UBSan with
# clang's libFuzzer, starting from its corpus (fuzz/corpus/<target> and the real files the game
# ships). New inputs that reach new code are added to a work copy in build/fuzz/found/<target>;
# crashes, hangs and leaks are written to build/fuzz/artifacts/<target>/ and fail the script.
# Prints one line per target: executions per second, coverage reached, inputs in the corpus.
#   scripts/fuzz.sh [SECONDS]        QM_FUZZ_ONLY="stage_map pixelart" to run some targets only
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 1 ] || { echo "fuzz: SECONDS must be a whole number of 1 or more" >&2; exit 2; }

scripts/install-deps.sh fuzz
cmake --preset fuzz >/dev/null
build=build/fuzz
mapfile -t lines < "$build/fuzz/targets.txt"
targets=()
for line in "${lines[@]}"; do
  name="${line%% *}"
  if [ -n "${QM_FUZZ_ONLY:-}" ] && [[ " $QM_FUZZ_ONLY " != *" $name "* ]]; then continue; fi
  targets+=("$name")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets" >&2; exit 2; }
# Each target on its own, so one that does not build with clang does not stop the others.
built=()
failed=0
for name in "${targets[@]}"; do
  if cmake --build --preset fuzz --target "fuzz_$name" >"$build/build-$name.log" 2>&1; then
    built+=("$name")
  else
    echo "fuzz: fuzz_$name does not build with clang (see $build/build-$name.log)" >&2
    failed=1
  fi
done
targets=("${built[@]}")

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
printf '%-16s %10s %8s %8s %8s  %s\n' target "exec/s" cov ft inputs result
for line in "${lines[@]}"; do
  read -r name corpora <<<"$line"
  [[ " ${targets[*]} " == *" $name "* ]] || continue
  found="$build/found/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$found" "$artifacts"
  log="$build/artifacts/$name.log"
  # shellcheck disable=SC2086  # the corpus folders are separate words
  exe="$(find "$build/fuzz" -name "fuzz_$name" -type f -perm -u+x | head -n 1)"
  if "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/" \
       "$found" $corpora >"$log" 2>&1; then
    result=ok
  else
    result="FAILED (see $log)"
    failed=1
  fi
  if ls "$artifacts"/crash-* "$artifacts"/timeout-* "$artifacts"/leak-* "$artifacts"/oom-* >/dev/null 2>&1; then
    result="FAILED: $(ls "$artifacts" | tr '\n' ' ')"
    failed=1
  fi
  stat() { grep -E "^stat::$1:" "$log" | tail -1 | awk '{print $2}'; }
  runs="$(stat number_of_executed_units)"
  time="$(stat average_exec_per_sec)"
  last="$(grep -E '#[0-9]+.*(cov|DONE)' "$log" | tail -1)"
  cov="$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$last")"
  ft="$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$last")"
  inputs="$(sed -nE 's/.*corp: ([0-9]+)\/.*/\1/p' <<<"$last")"
  printf '%-16s %10s %8s %8s %8s  %s\n' "$name" "${time:-?}" "${cov:-?}" "${ft:-?}" "${inputs:-?}" "$result"
  : "$runs"
done
exit "$failed"
