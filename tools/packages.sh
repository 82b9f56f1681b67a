# Sourced by the tools' scripts: installs Debian packages that are missing.
#   install_missing_packages <package...>
# Runs apt-get as root, or through sudo when the script runs as another user.

# What building the program and its demo package takes.
build_packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-private-dev qt6-pdf-dev libfontconfig-dev libelf-dev libzip-dev libdeflate-dev libpugixml-dev libexpat1-dev libboost-dev libcurl4-openssl-dev libsodium-dev zlib1g-dev
  fonts-dejavu-core fonts-farsiweb oxygen-icon-theme
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
      || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}
