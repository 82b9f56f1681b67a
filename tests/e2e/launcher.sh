# Steps shared by the end-to-end scripts that drive the launcher on a virtual screen with
# xdotool (sourced; the script sets `package`). Starts Lumora on the package with its trace
# log; `pid`, `window` and `debug_log` name what was started.
debug_log="$package/Debug-0.log"
config=$(mktemp -d)
# The launcher stores its window's place as it closes: the folder goes once it has ended.
trap 'kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$config"' EXIT
rm -f "$debug_log"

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
click_row() { # click_row <folder of the row>
  local index
  index=$(sed -n "s|^g_OtherFolders\([0-9]*\)=$1\r\$|\1|p" "$debug_log")
  [ -n "$index" ] || { echo "$1 is not in the catalogue" >&2; exit 1; }
  xdotool mousemove --window "$window" 150 $((260 + 41 * index + 20)) click 1
}

# Slot 1 lies below the banner (60 + 240), the title (46), the separator (26) and the
# collapsed usage hint and help button (1 each), and right of its 314-pixel picture margin.
click_first_slot() {
  xdotool mousemove --window "$window" 700 $((60 + 240 + 46 + 26 + 2 + 17)) click 1
}

# Clicks given while the launcher talks to the site at its first activation are dropped,
# as they are for a user: clicks the row and its first slot again until `done` holds.
open_first_item() { # open_first_item <folder of the row> <done...>
  local row=$1
  shift
  for _ in 1 2 3 4 5; do
    click_row "$row"
    sleep 0.5
    click_first_slot
    for _ in $(seq 15); do
      "$@" && return 0
      sleep 0.2
    done
  done
  echo "the first item of $row did not open" >&2
  exit 1
}
