#!/usr/bin/env bash
# Checks a built lumora-update on a release folder of its own:
#   tools/lumora-update/selftest.sh <path of lumora-update>
# keygen, sign and verify pass; a control file with one byte changed fails verify; a
# folder holding a symbolic link is refused by sign. Exits 1 when a check fails.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 <path of lumora-update>" >&2
  exit 2
fi
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

check() { # check <what> <command...>: the command must succeed
  local what=$1
  shift
  if "$@" >"$work/output" 2>&1; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    sed 's/^/     /' "$work/output"
    failures=$((failures + 1))
  fi
}

exits() { # exits <code> <command...>: the command's exit code
  local code=$1
  shift
  "$@"
  [ $? -eq "$code" ]
}

mkdir -p "release/Bots/Bot A" "release/.lumora-update"
printf 'https://www.zunvy.example/en/bots/bot-a\r\n' >"release/Bots/Bot A/Usage.txt"
printf '1.0.4\r\n' >release/package-minor-version.txt
printf 'left over\n' >release/.lumora-update/journal

check "keygen makes the two keys" exits 0 "$tool" keygen key.secret key.pub
check "the secret key is the owner's alone" test "$(stat -c %a key.secret)" = 600
check "keygen never overwrites a key" exits 1 "$tool" keygen key.secret other.pub

check "sign writes the control file" exits 0 "$tool" sign --key key.secret --release 7 --date 2026-12-13 release
check "the control file lists the two files, not the staging folder" \
  test "$(grep -c '^file ' release/update-rules.inf)" -eq 2
usage="release/Bots/Bot A/Usage.txt"
usage_line="file $(stat -c %s "$usage") $(sha256sum "$usage" | cut -d' ' -f1) Bots/Bot%20A/Usage.txt Bots/Bot A/Usage.txt"
check "a file's line: size, SHA-256, encoded address, path" grep -qxF "$usage_line" release/update-rules.inf
check "verify accepts it" exits 0 "$tool" verify key.pub release/update-rules.inf

sed 's/^release 7$/release 8/' release/update-rules.inf >tampered.inf
check "the tampered copy differs in one byte" test "$(cmp -l release/update-rules.inf tampered.inf | wc -l)" -eq 1
check "one byte changed: verify refuses it" exits 1 "$tool" verify key.pub tampered.inf

"$tool" keygen other.secret other.pub >/dev/null
check "verify refuses another maker's key" exits 1 "$tool" verify other.pub release/update-rules.inf

ln -s ../package-minor-version.txt "release/Bots/link.txt"
check "sign refuses a symbolic link" exits 1 "$tool" sign --key key.secret --release 8 release
check "...and leaves the control file as it was" grep -qx "release 7" release/update-rules.inf

check "bad arguments give the usage" exits 2 "$tool" sign --release 8 release
check "a release that is no number gives the usage" exits 2 "$tool" sign --key key.secret --release x release

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
