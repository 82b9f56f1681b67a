#!/usr/bin/env bash
# Set-up, build and run in one step on a fresh Debian 12 machine.
#   tools/dev.sh demo   build and start Lumora on the bundled demo package
#   tools/dev.sh test   build with sanitizers and run the whole test suite
# Installs the Debian packages it needs when they are missing (as root, or through
# sudo when run as another user).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-private-dev qt6-pdf-dev libfontconfig-dev libelf-dev libzip-dev libdeflate-dev libpugixml-dev libexpat1-dev libixion-dev libboost-dev libcurl4-openssl-dev libsodium-dev zlib1g-dev
  fonts-dejavu-core fonts-farsiweb
  xvfb xauth xdotool imagemagick
  libreoffice-calc-nogui
)

source "$top/tools/packages.sh"

build() { # build <folder> <cmake options...>
  local folder=$1
  shift
  cmake -S "$top" -B "$folder" "$@"
  cmake --build "$folder" -j "$jobs"
}

run_demo() {
  build "$top/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
  local launcher="$top/build/release/demo/Zunvy Demo/Lumora"
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$launcher"
  fi
  # No display: run it on a virtual one and keep a screenshot of the window.
  local screenshot="$top/build/release/demo-screenshot.png"
  xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" bash -c '
    "$1" & pid=$!
    sleep 4
    import -window root "$2"
    kill $pid; wait $pid || true' _ "$launcher" "$screenshot"
  echo "Screenshot of the window: $screenshot"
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
  *) echo "usage: $0 demo|test" >&2; exit 2 ;;
esac
