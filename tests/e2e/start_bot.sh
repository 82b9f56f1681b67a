#!/usr/bin/env bash
# Starts Lumora on the demo package on a virtual screen, clicks the side-bar row of the
# bots folder's own script and then that script on the content page, and checks that
# the demo engine was started with exactly "-zbsFile" and the script's full path.
# Usage (under xvfb-run): start_bot.sh <package folder>
set -euo pipefail
package=$1
engine_log="$package/Bots/engine-runs.log"
rm -f "$engine_log"
source "$(dirname "$0")/launcher.sh"

open_first_item "$package/Bots" test -s "$engine_log"
expected=$(printf -- '-zbsFile\t%s' "$package/Bots/Daily Report.zbs")
actual=$(head -n 1 "$engine_log")
if [ "$actual" != "$expected" ]; then
  printf 'engine started with:\n  %s\nexpected:\n  %s\n' "$actual" "$expected" >&2
  exit 1
fi
echo "the demo engine was started with: $actual"
