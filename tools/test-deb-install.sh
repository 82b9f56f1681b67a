#!/usr/bin/env bash
# Proves the Debian package on a clean Debian 12: builds the release and its .deb in
# build/deb, installs the .deb with apt in a fresh bookworm chroot (minbase), starts the
# installed launcher on the demo package (where opening a workbook and a guide loads the
# program's modules from where they are installed) and on a package that the installed
# lumora-doctor makes, then removes the package and checks that nothing of it is left
# behind.
#   tools/test-deb-install.sh
# Run by hand as root (or it asks sudo). The first run downloads a few hundred MB; the
# bootstrapped system and the packages apt fetched are kept in build/deb for the next.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi

top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build/deb
root=$build/chroot
base=$build/bookworm-minbase.tar
archives=$build/apt-archives
mirror=http://deb.debian.org/debian
demo=/tmp/Zunvy\ Demo # the demo package in the chroot

source "$top/tools/packages.sh"
install_missing_packages "${build_packages[@]}" dpkg-dev file debootstrap

failures=()
check() { # check <what> <command...>: runs the command and records the result
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures+=("$what")
  fi
}

in_root() { # in_root <command...>: runs a command in the chroot, with a clean environment
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

unmount_root() {
  if mountpoint -q "$root/proc"; then umount "$root/proc"; fi
}
summary=
finish() {
  local status=$?
  unmount_root
  # A step that the checks need failed.
  if [ -z "$summary" ]; then echo "FAIL: the test stopped early (exit status $status)"; fi
}
trap finish EXIT

# The chroot's files, but for the folders that change whatever is installed, or that
# installing and removing with apt and dpkg changes by design:
#   /proc, /dev, /tmp     kernel views, device nodes, and the scratch space where the demo
#                         package and the launcher's home (its per-user store) are
#   /var/lib/apt, /var/cache/apt, /var/lib/dpkg, /var/log
#                         apt's and dpkg's indices, caches, states and logs (dpkg keeps a
#                         removed package's list and postrm until it is purged)
file_list() {
  in_root find / -xdev \( -path /proc -o -path /dev -o -path /tmp \
    -o -path /var/lib/apt -o -path /var/cache/apt -o -path /var/lib/dpkg \
    -o -path /var/log \) -prune -o -print | sort
}

# The release and its package.
started=$SECONDS
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/lumora_*.deb
(cd "$build" && cpack -G DEB)
deb=$(cd "$build" && ls lumora_*.deb)
echo "Built $deb in $((SECONDS - started)) s"

# A fresh system from the kept copy of a bootstrapped one, made once.
started=$SECONDS
if [ ! -f "$base" ]; then
  rm -rf --one-file-system "$base.partial" "$base.root"
  debootstrap --variant=minbase bookworm "$base.root" "$mirror"
  tar -C "$base.root" -cf "$base.partial" .
  rm -rf --one-file-system "$base.root"
  mv "$base.partial" "$base"
fi
unmount_root
rm -rf --one-file-system "$root"
mkdir "$root"
tar -C "$root" -xpf "$base"
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No terminal is mounted in the chroot: dpkg runs its scripts without one.
echo 'Dpkg::Use-Pty "0";' >"$root/etc/apt/apt.conf.d/90no-pty"
# Qt finds the program's folder, and so its modules, through /proc/self/exe.
mount -t proc proc "$root/proc"
in_root apt-get update -qq
mkdir -p "$archives"
cp -r "$archives/." "$root/var/cache/apt/archives/"
echo "Fresh system ready in $((SECONDS - started)) s"

# The demo package, with its link to the installed launcher.
cp -a "$build/demo/Zunvy Demo" "$root$demo"
ln -sfn /usr/bin/Lumora "$root$demo/Lumora"
cp "$build/$deb" "$root/tmp/"
mkdir "$root/tmp/home"
# The end-to-end steps that open documents on a virtual screen.
cp -r "$top/tests/e2e" "$root/tmp/e2e"

# The dependencies first, from the mirror, so that the files from before the package's
# installation can be compared with those after its removal (which keeps them).
started=$SECONDS
in_root apt-get satisfy -y -q "$(dpkg-deb -f "$build/$deb" Depends)"
in_root apt-get install -y -q --no-install-recommends xvfb xauth xdotool
cp "$root"/var/cache/apt/archives/*.deb "$archives/"
before=$(file_list)
in_root apt-get install -y -q "/tmp/$deb"
echo "Installed in $((SECONDS - started)) s"

installed=$(in_root dpkg-query -L lumora)
installed_files=()
while IFS= read -r path; do
  [ -d "$root$path" ] && [ ! -L "$root$path" ] || installed_files+=("$path")
done <<<"$installed"
echo "The package installed ${#installed_files[@]} files"

# The launcher, started through a package's link, writes its trace beside the link and
# closes at SIGTERM as if the user closed the window.
starts_on() { # starts_on <package folder in the chroot>
  rm -f "$root$1/Debug-0.log"
  in_root env HOME=/tmp/home QT_QPA_PLATFORM=offscreen timeout --preserve-status --kill-after=10 8 "$1/Lumora" -Debug \
    && grep -qF "OnCreate -> After Set Components" "$root$1/Debug-0.log"
}
check "the launcher creates its window from the demo package and closes at SIGTERM" starts_on "$demo"
check "opening a workbook and a guide loads the installed modules" \
  in_root env HOME=/tmp/home xvfb-run -a -s "-screen 0 1280x800x24" /tmp/e2e/open_documents.sh "$demo"
check "every library that the programs and modules link is installed" \
  in_root sh -c '! ldd /usr/bin/Lumora /usr/bin/lumora-* /usr/lib/lumora/*.so | grep -F "not found"'
check "lumora-update makes a key pair, signs a release and checks it" in_root sh -ec '
  mkdir -p /tmp/release && echo text >/tmp/release/file.txt
  lumora-update keygen /tmp/key.secret /tmp/key.pub
  lumora-update sign --key /tmp/key.secret --release 1 /tmp/release
  lumora-update verify /tmp/key.pub /tmp/release/update-rules.inf'
check "lumora-doctor finds the demo package sound" in_root lumora-doctor "$demo"
check "lumora-doctor --new makes a package from the installed template" \
  in_root lumora-doctor --new "Chroot Bots" "/tmp/Chroot Bots"
check "the launcher creates its window from the new package" starts_on "/tmp/Chroot Bots"

check "apt removes the package" in_root apt-get remove -y -q lumora
left=()
for path in "${installed_files[@]}"; do
  # -L first: a link's target is a path in the chroot, not on this machine.
  if [ -L "$root$path" ] || [ -e "$root$path" ]; then left+=("$path"); fi
done
check "no file of the package is left" test ${#left[@]} -eq 0
[ ${#left[@]} -eq 0 ] || printf '  left: %s\n' "${left[@]}"
after=$(file_list)
check "the system's files are those from before the installation" \
  diff <(echo "$before") <(echo "$after")

echo
summary=printed
if [ ${#failures[@]} -eq 0 ]; then
  echo "PASS: $deb installs, runs and removes cleanly on Debian 12 ($SECONDS s in all)"
else
  echo "FAIL: ${#failures[@]} check(s) failed:"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
