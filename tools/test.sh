#!/usr/bin/env bash
# Builds Kelmorant and runs every test: headless ones directly, gui ones under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
BUILD_DIR=${BUILD_DIR:-build}
cd "$BUILD_DIR"
jobs=$(nproc)
status=0
ctest -L headless --output-on-failure -j "$jobs" --timeout 600 || status=1
if ctest -N -L gui | grep -q 'Total Tests: [1-9]'; then
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest -L gui --output-on-failure -j "$jobs" --timeout 600 || status=1
fi
exit $status
