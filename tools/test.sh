#!/usr/bin/env bash
# Builds Kelmorant and runs every test: headless ones directly, gui ones under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
BUILD_DIR=${BUILD_DIR:-build}
cd "$BUILD_DIR"
# For a sanitized build. GCC 12's runtime takes a thread's dynamic TLS block that
# happens to start 16 bytes into a page for the header an old glibc put there, and
# reads the block's range from the allocator's own chunk header: LeakSanitizer's scan
# at exit then walks that garbage range and its tracer crashes after the tests passed
# (at random, more often with more threads: Mesa's and GLib's live until exit).
# This glibc allocates those blocks with malloc, and the scan reaches them through the
# thread's descriptor, so nothing is lost by not intercepting. Undefined behaviour
# reports say where they came from.
export ASAN_OPTIONS="intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
jobs=$(nproc)
status=0
ctest -L headless --output-on-failure -j "$jobs" --timeout 600 || status=1
if ctest -N -L gui | grep -q 'Total Tests: [1-9]'; then
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest -L gui --output-on-failure -j "$jobs" --timeout 600 || status=1
fi
exit $status
