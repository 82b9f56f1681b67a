#!/usr/bin/env bash
# The per-user store's process tests, run for minutes instead of the seconds they run in
# CI: two launchers writing at once, and a launcher killed (SIGKILL) at random moments of
# its writes while another one writes on. After each kill the store must be valid and
# hold every other installation's values.
#   tools/stress-store.sh [minutes per test, default 5] [build folder, default build/stress]
# The tests are built with sanitizers in the build folder first.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-5}"
build="${2:-$top/build/stress}"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DLUMORA_SANITIZE=ON -DBUILD_TESTING=ON \
  -DLUMORA_SITE_ROOT=http://127.0.0.1:9 >/dev/null
cmake --build "$build" -j 2 --target test_storedstate store-writer

STORE_STRESS_SECONDS=$((minutes * 60)) QT_QPA_PLATFORM=offscreen \
  LSAN_OPTIONS="suppressions=$top/tests/lsan.supp" \
  "$build/tests/test_storedstate" twoLaunchersWritingAtOnceKeepEachOthersValues killedWritersNeverCorruptTheStore
