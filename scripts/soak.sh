#!/usr/bin/env bash
# A soak of many runs: the AddressSanitizer build of the game, headless, with the autoplay
# pressing Restart after every game over, for MINUTES of game time on each of several seeds
# (in parallel). Fails on any sanitizer report, any error line, a run that did not finish
# cleanly, or resident memory growing by more than 1 MB between minute 10 (minute 1 for soaks
# of 10 minutes or less) and the last minute (the highest of three minutes at each end; soaks
# need 13 minutes or more, or 4 when they start at minute 1). Prints each seed's summary and
# the totals.
# Each seed plays twice, side by side: once with a small quarantine of freed memory (so a use
# after free is caught) and once without, whose resident memory is the one judged: recycling
# the quarantine makes ASan's resident memory creep (~25 kB a game minute, +1.4 to 1.7 MB in
# an hour) while the heap the game holds stays flat; without the quarantine, or without ASan,
# an hour moves by ~0.1 MB.
#   scripts/soak.sh MINUTES            QM_SOAK_SEEDS="1 2 3 4" picks the seeds
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-}"
[[ "$minutes" =~ ^[0-9]+$ ]] && [ "$minutes" -ge 1 ] && [ "$minutes" -le 120 ] ||
  { echo "soak: MINUTES must be a whole number from 1 to 120" >&2; exit 2; }
read -r -a seeds <<<"${QM_SOAK_SEEDS:-1 2 3 4}"

scripts/install-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan --target quillmoor
game=build/asan/src/app/quillmoor
work=build/asan/soak
rm -rf "$work"
mkdir -p "$work"
frames=$((minutes * 3600))  # 60 frames a second of game time
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
checks="detect_leaks=1:abort_on_error=1:quarantine_size_mb=4"
memory="detect_leaks=1:abort_on_error=1:quarantine_size_mb=0:thread_local_quarantine_size_kb=0"

# play NAME SEED ASAN_OPTIONS: one run in the background, its output in $work/NAME.out/.err.
pids=()
play() {
  ASAN_OPTIONS="$3" "$game" --headless --autoplay --scene Game --frames "$frames" --seed "$2" \
    --summary --data-dir "$work/data-$1" >"$work/$1.out" 2>"$work/$1.err" &
  pids+=($!)
}
for seed in "${seeds[@]}"; do
  play "$seed" "$seed" "$checks"
  play "$seed-memory" "$seed" "$memory"
done

field() { sed -nE "s/.*\"$1\":([-0-9.e+]+).*/\1/p" <<<"$2"; }
minuteRss() { sed -nE "s/.*\"rssKbByMinute\":\{[^}]*\"$1\":([0-9]+).*/\1/p" <<<"$2"; }
from=$([ "$minutes" -gt 10 ] && echo 10 || echo 1)
failed=0
totalRuns=0
best=0
codes=()
for pid in "${pids[@]}"; do
  rc=0
  wait "$pid" || rc=$?
  codes+=("$rc")
done
for i in "${!seeds[@]}"; do
  seed="${seeds[$i]}"
  summary="$(tail -n 1 "$work/$seed.out")"
  memorySummary="$(tail -n 1 "$work/$seed-memory.out")"
  echo "seed $seed: $summary"
  problems=()
  for run in "$seed" "$seed-memory"; do
    [ "$run" = "$seed" ] && rc="${codes[$((2 * i))]}" || rc="${codes[$((2 * i + 1))]}"
    [ "$rc" -eq 0 ] || problems+=("$run: exit $rc")
    if grep -qE "AddressSanitizer|LeakSanitizer|runtime error:|UndefinedBehaviorSanitizer" "$work/$run.err"; then
      problems+=("$run: sanitizer report")
    fi
    if grep -q "^\[error\]" "$work/$run.err"; then problems+=("$run: error lines"); fi
    errors="$(field errors "$(tail -n 1 "$work/$run.out")")"
    [ "${errors:-1}" = "0" ] || problems+=("$run: errors: ${errors:-no summary}")
  done
  # The highest of three minutes at each end: single samples move by a megabyte or so as the
  # allocator's caches fill and drain; a leak raises the highest too.
  start=""; end=""
  for m in "$from" $((from + 1)) $((from + 2)); do
    v="$(minuteRss "$m" "$memorySummary")"; [ -n "$v" ] && { [ -z "$start" ] || [ "$v" -gt "$start" ]; } && start="$v"
  done
  for m in "$minutes" $((minutes - 1)) $((minutes - 2)); do
    [ "$m" -gt $((from + 2)) ] || continue
    v="$(minuteRss "$m" "$memorySummary")"; [ -n "$v" ] && { [ -z "$end" ] || [ "$v" -gt "$end" ]; } && end="$v"
  done
  if [ -z "$start" ] || [ -z "$end" ]; then
    problems+=("no memory figures")
  else
    growth=$((end - start))
    echo "seed $seed: resident memory (run without quarantine) at most ${start} kB in minutes $from-$((from + 2)), ${end} kB in the last three (${growth} kB)"
    [ "$growth" -le 1024 ] || problems+=("memory grew by $growth kB")
  fi
  runs="$(field runs "$summary")"
  # Both runs of a seed play the same game, so the memory judged is that of the checked run.
  [ "$(field runs "$memorySummary")" = "$runs" ] && [ "$(field bestScore "$memorySummary")" = "$(field bestScore "$summary")" ] ||
    problems+=("the run without quarantine played another game")
  totalRuns=$((totalRuns + ${runs:-0}))
  b="$(field bestScore "$summary")"
  [ "${b:-0}" -gt "$best" ] && best="$b"
  if [ ${#problems[@]} -gt 0 ]; then
    echo "seed $seed FAILED: ${problems[*]} (stderr in $work/$seed.err, $work/$seed-memory.err)"
    failed=1
  fi
done
echo "soak: ${#seeds[@]} seeds x $minutes minutes of game time, $totalRuns runs, best score $best"
exit "$failed"
