#!/usr/bin/env bash
# Starts Lumora on the demo package on a virtual screen, clicks the side-bar row of the
# bots folder's own script and then that script on the content page, and checks that
# the demo engine was started with exactly "-zbsFile" and the script's full path.
# Usage (under xvfb-run): start_bot.sh <package folder>
set -euo pipefail
package=$1
engine_log="$package/Bots/engine-runs.log"
debug_log="$package/Debug-0.log"
config=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$config"' EXIT
rm -f "$engine_log" "$debug_log"

# Leaks are the window tests' business; the sanitizers' leak check would only slow this down.
XDG_CONFIG_HOME=$config ASAN_OPTIONS=detect_leaks=0 "$package/Lumora" -Debug &
pid=$!

wait_for() { # wait_for <what> <command...>
  local what=$1
  shift
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.2
  done
  echo "timed out waiting for $what" >&2
  exit 1
}
wait_for "the last start-up stage" grep -q "After Set Components" "$debug_log"
window=$(xdotool search --sync --onlyvisible --name "Zunvy Lumora" | head -n 1)

# Rows follow the catalogue's order, which the trace lists; each row is 41 pixels high
# below the 260 pixels of header, "How to Use" entry and list title.
index=$(sed -n "s|^g_OtherFolders\([0-9]*\)=$package/Bots\r\$|\1|p" "$debug_log")
[ -n "$index" ] || { echo "the bots folder is not in the catalogue" >&2; exit 1; }
# Clicks given while the launcher talks to the site at its first activation are dropped,
# as they are for a user: click again until the engine has been started.
for _ in 1 2 3 4 5; do
  xdotool mousemove --window "$window" 150 $((260 + 41 * index + 20)) click 1
  sleep 0.5
  # Slot 1 lies below the banner (60 + 240), the title (46), the separator (26) and the
  # collapsed usage hint and help button (1 each), and right of its 314-pixel picture margin.
  xdotool mousemove --window "$window" 700 $((60 + 240 + 46 + 26 + 2 + 17)) click 1
  for _ in $(seq 15); do
    [ -s "$engine_log" ] && break 2
    sleep 0.2
  done
done

wait_for "the engine's record" test -s "$engine_log"
expected=$(printf -- '-zbsFile\t%s' "$package/Bots/Daily Report.zbs")
actual=$(head -n 1 "$engine_log")
if [ "$actual" != "$expected" ]; then
  printf 'engine started with:\n  %s\nexpected:\n  %s\n' "$actual" "$expected" >&2
  exit 1
fi
echo "the demo engine was started with: $actual"
