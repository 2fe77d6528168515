#!/usr/bin/env bash
# What a fresh clone costs to build and to start, for two commits side by side.
#   tools/bench/build_cost.sh full <commit> [cpus]   clean full build: CPU minutes (user + system) and wall time
#   tools/bench/build_cost.sh start <commit> [cpus]  `bash tools/run.sh` until the main window shows (under Xvfb)
#   tools/bench/build_cost.sh ci <commit> [cpus]     `bash .ci/run` (taskset -c 0,1 for a two-core machine)
# Each clones the commit into a folder of its own, with no compiler cache, and prints the load before and
# after: run the two commits one after the other on a machine nobody else is loading.
set -euo pipefail
what=${1:-}
commit=${2:-}
case $what in full | start | ci) ;; *)
  echo "usage: $0 full|start|ci <commit> [cpus]" >&2
  exit 2
  ;;
esac
cpus=${3:-0-$(($(nproc --all) - 1))}
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
# The timing and the arithmetic below come from packages of their own.
bash "$repo/tools/setup.sh" time bc
dir=$(mktemp -d "${TMPDIR:-/tmp}/kel_cost.XXXXXX")
git clone -q "$repo" "$dir/k"
git -C "$dir/k" checkout -q "$commit"
cd "$dir/k"
export HOME=$dir # the program's preferences land in the clone's folder
echo "$what $commit on cpus $cpus ($(taskset -c "$cpus" nproc) of them), $(date -u +%T), load: $(cut -d' ' -f1-3 /proc/loadavg)"
timed() { taskset -c "$cpus" /usr/bin/time -f "cpu %U s user + %S s system, wall %e s" -o "$dir/time.txt" "$@"; }
case $what in
full)
  # shellcheck disable=SC2016 # nproc is the pinned one, inside
  timed bash -c 'bash tools/setup.sh && cmake -S . -B build -G Ninja >/dev/null && cmake --build build --parallel "$(nproc)"' >"$dir/build.log" 2>&1
  echo "build steps: $(grep -c '^\[' "$dir/build.log")"
  ;;
ci)
  status=0
  timed bash .ci/run >"$dir/ci.log" 2>&1 || status=$?
  echo "exit $status; $(grep -E 'tests passed' "$dir/ci.log" | tr '\n' ' ')"
  ;;
start)
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1920x1080x24 >/dev/null 2>&1 &
  xvfb=$!
  start=$(date +%s.%N)
  DISPLAY=$display timed bash tools/run.sh >"$dir/run.log" 2>&1 &
  run=$!
  until DISPLAY=$display xdotool search --name Kelmorant >/dev/null 2>&1; do
    kill -0 $run 2>/dev/null || { echo "run.sh ended before a window showed"; tail -5 "$dir/run.log"; break; }
    sleep 1
  done
  echo "window after $(echo "$(date +%s.%N) - $start" | bc) s, build steps: $(grep -c '^\[' "$dir/run.log")"
  # run.sh starts the program by a relative name: it is told by its folder
  for p in $(pgrep -x kelmorant); do
    [ "$(readlink "/proc/$p/cwd")" = "$dir/k" ] && kill "$p"
  done
  wait $run || true
  kill $xvfb
  ;;
esac
cat "$dir/time.txt"
echo "end $(date -u +%T), load: $(cut -d' ' -f1-3 /proc/loadavg); the clone stays in $dir"
