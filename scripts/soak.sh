#!/usr/bin/env bash
# A soak of many runs: the AddressSanitizer build of the game, headless, with the autoplay
# pressing Restart after every game over, for MINUTES of game time on each of several seeds
# (in parallel). Fails on any sanitizer report, any error line, a run that did not finish
# cleanly, or resident memory growing by more than 1 MB between minute 10 (minute 1 for soaks
# of 10 minutes or less) and the last minute (the highest of three minutes at each end; soaks
# need 13 minutes or more, or 4 when they start at minute 1). Prints each seed's summary and
# the totals.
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
# A small quarantine: the default keeps 256 MB of freed memory, which would read as growth.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:quarantine_size_mb=4"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

pids=()
for seed in "${seeds[@]}"; do
  "$game" --headless --autoplay --scene Game --frames "$frames" --seed "$seed" --summary \
    --data-dir "$work/data-$seed" >"$work/$seed.out" 2>"$work/$seed.err" &
  pids+=($!)
done

field() { sed -nE "s/.*\"$1\":([-0-9.e+]+).*/\1/p" <<<"$2"; }
minuteRss() { sed -nE "s/.*\"rssKbByMinute\":\{[^}]*\"$1\":([0-9]+).*/\1/p" <<<"$2"; }
from=$([ "$minutes" -gt 10 ] && echo 10 || echo 1)
failed=0
totalRuns=0
best=0
for i in "${!seeds[@]}"; do
  seed="${seeds[$i]}"
  rc=0
  wait "${pids[$i]}" || rc=$?
  summary="$(tail -n 1 "$work/$seed.out")"
  echo "seed $seed: $summary"
  problems=()
  [ "$rc" -eq 0 ] || problems+=("exit $rc")
  if grep -qE "AddressSanitizer|LeakSanitizer|runtime error:|UndefinedBehaviorSanitizer" "$work/$seed.err"; then
    problems+=("sanitizer report")
  fi
  if grep -q "^\[error\]" "$work/$seed.err"; then problems+=("error lines"); fi
  errors="$(field errors "$summary")"
  [ "${errors:-1}" = "0" ] || problems+=("errors: ${errors:-no summary}")
  # The highest of three minutes at each end: single samples move by a megabyte or so as the
  # allocator's caches fill and drain; a leak raises the highest too.
  start=""; end=""
  for m in "$from" $((from + 1)) $((from + 2)); do
    v="$(minuteRss "$m" "$summary")"; [ -n "$v" ] && { [ -z "$start" ] || [ "$v" -gt "$start" ]; } && start="$v"
  done
  for m in "$minutes" $((minutes - 1)) $((minutes - 2)); do
    [ "$m" -gt $((from + 2)) ] || continue
    v="$(minuteRss "$m" "$summary")"; [ -n "$v" ] && { [ -z "$end" ] || [ "$v" -gt "$end" ]; } && end="$v"
  done
  if [ -z "$start" ] || [ -z "$end" ]; then
    problems+=("no memory figures")
  else
    growth=$((end - start))
    echo "seed $seed: resident memory at most ${start} kB in minutes $from-$((from + 2)), ${end} kB in the last three (${growth} kB)"
    [ "$growth" -le 1024 ] || problems+=("memory grew by $growth kB")
  fi
  runs="$(field runs "$summary")"
  totalRuns=$((totalRuns + ${runs:-0}))
  b="$(field bestScore "$summary")"
  [ "${b:-0}" -gt "$best" ] && best="$b"
  if [ ${#problems[@]} -gt 0 ]; then
    echo "seed $seed FAILED: ${problems[*]} (stderr in $work/$seed.err)"
    failed=1
  fi
done
echo "soak: ${#seeds[@]} seeds x $minutes minutes of game time, $totalRuns runs, best score $best"
exit "$failed"
