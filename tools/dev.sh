#!/usr/bin/env bash
# Set-up, build and run in one step on a fresh Debian 12 machine.
#   tools/dev.sh demo          build and start Lumora on the bundled demo package
#   tools/dev.sh test          build with sanitizers and run the whole test suite
#   tools/dev.sh demo-update   as demo, with a local maker's site offering a newer release
# Installs the Debian packages it needs when they are missing (as root, or through
# sudo when run as another user).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

source "$top/tools/packages.sh"
packages=(
  "${build_packages[@]}"
  xvfb xauth xdotool imagemagick
  libreoffice-calc-nogui gnumeric poppler-utils
  python3
)

build() { # build <folder> <cmake options...>
  local folder=$1
  shift
  cmake -S "$top" -B "$folder" "$@"
  cmake --build "$folder" -j "$jobs"
}

start_launcher() { # start_launcher <build folder>: runs Lumora on the folder's demo package
  local launcher="$1/demo/Zunvy Demo/Lumora"
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "$launcher"
    return
  fi
  # No display: run it on a virtual one and keep a screenshot of the window.
  local screenshot="$1/demo-screenshot.png"
  xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" bash -c '
    "$1" & pid=$!
    sleep 4
    import -window root "$2"
    kill $pid; wait $pid || true' _ "$launcher" "$screenshot"
  echo "Screenshot of the window: $screenshot"
}

run_demo() {
  build "$top/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
  start_launcher "$top/build/release"
}

make_release() { # make_release <build folder>: a signed release newer than its demo package
  local package="$1/demo/Zunvy Demo" release="$1/release"
  local partial="$release.partial"
  rm -rf "$partial"
  mkdir -p "$partial/Bots/Invoice Collector" "$partial/Bots/Price Watcher"
  # Changed: a usage note with a line more, and the minor version's last part raised.
  { cat "$package/Bots/Invoice Collector/Usage.txt"; printf 'Updated on %s\r\n' "$(date +%F)"; } \
    >"$partial/Bots/Invoice Collector/Usage.txt"
  awk -F. -v OFS=. 'NR == 1 { sub(/\r$/, ""); $NF += 1; printf "%s\r\n", $0 }' \
    "$package/package-minor-version.txt" >"$partial/package-minor-version.txt"
  # Unchanged: a script, and the major version, which the launcher also fetches by itself.
  cp "$package/Bots/Price Watcher/Price Watcher.zbs" "$partial/Bots/Price Watcher/"
  cp "$package/package-major-version.txt" "$partial/"
  "$1/tools/lumora-update/lumora-update" sign --key "$1/demo/update-keys/update-key.secret" \
    --release "$(date +%s)" "$partial"
  rm -rf "$release"
  mv "$partial" "$release"
}

run_demo_update() {
  local folder="$top/build/demo-update"
  build "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DLUMORA_SITE_ROOT=http://127.0.0.1:8765
  make_release "$folder"
  if (exec 3<>/dev/tcp/127.0.0.1/8765) 2>/dev/null; then
    echo "Port 8765 is taken: stop what listens there, the demo site needs it" >&2
    exit 1
  fi
  python3 "$top/tools/demo-site.py" "$folder/release" &
  local site=$!
  trap "kill $site" EXIT
  # The launcher reports to the site at its start: wait until the site listens.
  local tries=100
  until (exec 3<>/dev/tcp/127.0.0.1/8765) 2>/dev/null; do
    tries=$((tries - 1))
    if [ $tries -eq 0 ] || ! kill -0 "$site" 2>/dev/null; then
      echo "The demo site did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
  start_launcher "$folder"
}

run_tests() {
  # The tests' launcher reports to a closed port on this machine, never to the real site.
  build "$top/build/test" -DCMAKE_BUILD_TYPE=Debug -DLUMORA_SANITIZE=ON -DBUILD_TESTING=ON \
    -DLUMORA_SITE_ROOT=http://127.0.0.1:9
  cd "$top/build/test"
  ctest --output-on-failure -j "$jobs"
}

case "${1:-}" in
  demo) install_missing_packages "${packages[@]}"; run_demo ;;
  test) install_missing_packages "${packages[@]}"; run_tests ;;
  demo-update) install_missing_packages "${packages[@]}"; run_demo_update ;;
  *) echo "usage: $0 demo|test|demo-update" >&2; exit 2 ;;
esac
