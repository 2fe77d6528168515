#!/usr/bin/env bash
# Builds Kelmorant and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
exec "${BUILD_DIR:-build}/kelmorant" "$@"
