#!/usr/bin/env bash
# The update installation's kill test, run for many more rounds than in CI: an installer
# killed (SIGKILL) at a random moment of replacing 200 files, then the next start's
# recovery; after each round the package must hold every old file or every new one.
#   tools/stress-update-install.sh [rounds, default 2000] [build folder, default build/stress]
# The test is built with sanitizers in the build folder first.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-2000}"
build="${2:-$top/build/stress}"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DLUMORA_SANITIZE=ON -DBUILD_TESTING=ON \
  -DLUMORA_SITE_ROOT=http://127.0.0.1:9 >/dev/null
cmake --build "$build" -j 2 --target test_webupdate update-install-fixture

LUMORA_KILL_ROUNDS="$rounds" LSAN_OPTIONS="suppressions=$top/tests/lsan.supp" \
  "$build/tests/test_webupdate" killedInstallationIsWhollyOldOrNew
