#!/usr/bin/env bash
# Fuzzing with libFuzzer on a Debian 12 machine.
#   tools/fuzz.sh [--time SECONDS] [--no-build] [target...]
# Builds the fuzz targets of tests/fuzz (fuzz_<target>.cpp) with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in build/fuzz, then runs each target
# named (all of them by default) for SECONDS (600 by default), one after the other.
# --no-build runs the targets as last built, for a long run while the tree is being edited.
#
# A run starts from the kept corpus tests/fuzz/corpus/<target>/ and collects what it
# finds in build/fuzz/corpus/<target>/; afterwards the inputs that reach code the kept
# corpus does not are merged into it, so it grows but stays small. Crashes, leaks,
# time-outs (over 10 seconds), memory past 2 GiB or one allocation past 1 GiB (out of
# memory: growth without bound) and sanitizer reports land in build/fuzz/findings/<target>/
# with their smallest form beside them (*.min); the run's log, which ends with its stats,
# is build/fuzz/findings/<target>/fuzz-0.log. The exit status is 1 when anything was found.
#
# Installs clang and libFuzzer's runtime when they are missing (as root, or through sudo);
# the libraries Lumora builds against come from tools/dev.sh.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/fuzz"
seconds=600
rebuild=1
packages=(clang libclang-rt-14-dev)

usage() {
  echo "usage: $0 [--time SECONDS] [--no-build] [target...]" >&2
  echo "targets: $(all_targets | tr '\n' ' ')" >&2
  exit 2
}

all_targets() {
  for source in "$top"/tests/fuzz/fuzz_*.cpp; do
    basename "$source" .cpp | sed 's/^fuzz_//'
  done
}

source "$top/tools/packages.sh"

build_targets() { # build_targets <target...>
  # Optimised a little, as fuzzing wants speed, but with Qt's assertions on.
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DLUMORA_FUZZ=ON -DLUMORA_SANITIZE=ON -DBUILD_TESTING=ON \
    -DLUMORA_SITE_ROOT=http://127.0.0.1:9 >/dev/null
  cmake --build "$build" -j2 --target "${@/#/fuzz_}"
}

# Runs one target for $seconds, merges what it found into the kept corpus and minimises
# each finding. False when it found something.
fuzz() { # fuzz <target>
  local target=$1
  local binary="$build/tests/fuzz_$target"
  local kept="$top/tests/fuzz/corpus/$target"
  local work="$build/corpus/$target"
  local findings="$build/findings/$target"
  local dictionary="$top/tests/fuzz/dict/$target.dict"
  local options=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1
                 -artifact_prefix="$findings/")
  [ -f "$dictionary" ] && options+=(-dict="$dictionary")
  mkdir -p "$kept" "$work" "$findings"
  echo "== fuzz_$target for $seconds s"
  # -jobs runs the fuzzer in a child whose log is fuzz-0.log in the current folder.
  (cd "$findings" && "$binary" "${options[@]}" -jobs=1 -workers=1 -max_total_time="$seconds" \
    "$work" "$kept" >/dev/null 2>&1) || true
  grep -E '^(stat::|#[0-9]+.*DONE|==[0-9]+==ERROR|SUMMARY)' "$findings/fuzz-0.log" || true
  "$binary" -merge=1 "$kept" "$work" >"$findings/merge.log" 2>&1
  local found=0
  for finding in "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-*; do
    [ -f "$finding" ] || continue
    case "$finding" in *.min|*.log) continue ;; esac
    found=1
    [ -f "$finding.min" ] && continue
    echo "found: $finding"
    "$binary" -minimize_crash=1 -max_total_time=60 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
      -exact_artifact_path="$finding.min" "$finding" >"$finding.min.log" 2>&1 || true
  done
  [ "$found" -eq 0 ]
}

targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) [ $# -ge 2 ] || usage; seconds=$2; shift 2 ;;
    --no-build) rebuild=0; shift ;;
    -h|--help) usage ;;
    *) targets+=("${1#fuzz_}"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(all_targets)
for target in "${targets[@]}"; do
  [ -f "$top/tests/fuzz/fuzz_$target.cpp" ] || { echo "no fuzz target: $target" >&2; usage; }
done

if [ "$rebuild" -eq 1 ]; then
  install_missing_packages "${packages[@]}"
  build_targets "${targets[@]}"
fi
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$top/tests/fuzz/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1
status=0
for target in "${targets[@]}"; do
  fuzz "$target" || status=1
done
exit $status
