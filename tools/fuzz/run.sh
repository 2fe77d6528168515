#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every one for a while, several at once.
#   bash tools/fuzz/run.sh [target ...]
# FUZZ_SECONDS  time per target (600)
# FUZZ_JOBS     targets run at once (the number of cores)
# FUZZ_DIR      build, corpora, seeds, artifacts and logs, outside the repository
#               (~/.cache/kelmorant-fuzz)
# Each target's seeds come from the fixtures through tools/fuzz/<target>.seeds,
# whose "# max_len: N" line bounds the inputs. The corpora grow from run to run.
# Prints per target: executions, executions per second, coverage and reports;
# exits with 1 when any target reported.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
secs=${FUZZ_SECONDS:-600}
jobs=${FUZZ_JOBS:-$(nproc)}
dir=${FUZZ_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kelmorant-fuzz}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

bash tools/setup.sh clang
if [ ! -f "$dir/build/build.ninja" ]; then
  cmake -S . -B "$dir/build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKEL_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$dir/build" --target kel_fuzz --parallel "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tools/fuzz/*_fuzz.cpp; do
    n=${f##*/}
    targets+=("${n%.cpp}")
  done
fi

run_one() {
  local t=$1
  local seeds="$dir/seeds/$t" corpus="$dir/corpus/$t" art="$dir/artifacts/$t"
  # A report belongs to this run: an earlier one was mended or is in its log.
  rm -rf "$seeds" "$art"
  mkdir -p "$seeds" "$corpus" "$art"
  local max_len=65536
  if [ -f "tools/fuzz/$t.seeds" ]; then
    bash "tools/fuzz/$t.seeds" "$seeds"
    max_len=$(sed -n 's/^# max_len: *\([0-9]*\).*/\1/p' "tools/fuzz/$t.seeds" | head -1)
    max_len=${max_len:-65536}
  fi
  local status=0
  "$dir/build/tools/fuzz/$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$art/" "$corpus" "$seeds" \
    > "$dir/logs/$t.log" 2>&1 || status=$?
  echo "$status" > "$dir/logs/$t.status"
}

mkdir -p "$dir/logs"
for t in "${targets[@]}"; do
  [ -x "$dir/build/tools/fuzz/$t" ] || { echo "no such fuzz target: $t" >&2; exit 2; }
  rm -f "$dir/logs/$t.log" "$dir/logs/$t.status"
done
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzzing $t for $secs s"
  run_one "$t" &
done
wait

failed=0
printf '\n%-24s %12s %9s %8s %8s  %s\n' target executions "exec/s" cov ft reports
for t in "${targets[@]}"; do
  log="$dir/logs/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  cov=$(grep -o ' cov: [0-9]*' "$log" | tail -1 | tr -dc 0-9)
  ft=$(grep -o ' ft: [0-9]*' "$log" | tail -1 | tr -dc 0-9)
  reports=$(find "$dir/artifacts/$t" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) | wc -l)
  status=$(cat "$dir/logs/$t.status" 2>/dev/null || echo 1)
  rate=-
  if [ -n "$execs" ] && [ -n "$time" ] && [ "$time" -gt 0 ]; then rate=$((execs / time)); fi
  what="$reports"
  if [ "$status" != 0 ] || [ "$reports" != 0 ]; then
    failed=1
    what="$reports (exit $status; see $log and $dir/artifacts/$t)"
  fi
  printf '%-24s %12s %9s %8s %8s  %s\n' "$t" "${execs:--}" "$rate" "${cov:--}" "${ft:--}" "$what"
done
exit $failed
