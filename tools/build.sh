#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ (parallel):
# everything, or the targets named in KEL_BUILD_TARGETS.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja ${KEL_CMAKE_ARGS:-}
fi
targets=()
for t in ${KEL_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"
