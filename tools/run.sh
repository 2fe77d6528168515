#!/usr/bin/env bash
# Builds Kelmorant (the program and the files it reads beside it, not the tests
# and benchmarks) and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
KEL_BUILD_TARGETS=kelmorant bash tools/build.sh
exec "${BUILD_DIR:-build}/kelmorant" "$@"
