#!/usr/bin/env bash
# Benchmark: runs the three programs on the bundled samples and prints figures
# for each: upgrade121 on samples/121, upgradeold on samples/old, and
# palvorin-upgrade on both. It judges nothing and fails only when it cannot
# measure. bench/results.py puts its output into bench/RESULTS.md.
#
#   - the median wall time of a run, each run in a fresh copy of the sample,
#     beside cp copying the same two files (run interleaved with the program)
#     and the ratio program / cp;
#   - the system calls of a run (strace -c -f), beside the file requests that
#     the run makes: the calls that act on the dialer's files themselves, by
#     name or through their descriptors, fstat aside; the calls beyond the
#     requests are listed by name;
#   - the peak resident memory of a run (VmHWM when the program exits);
#   - the sizes of the programs as installed (stripped) and as built.
#
# It does so for each way the Linux programs are linked, side by side in one
# run: statically against musl (the portable programs), statically against
# glibc, and dynamically against glibc (the Debian package).
#
# Environment: BUILD_DIR (prefix of the build folders, default build-bench),
# RUNS (timed runs, default 1000), LINKS (the links to measure, default
# "musl glibc-static glibc-dynamic").
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_prefix=${BUILD_DIR:-$top/build-bench}
runs=${RUNS:-1000}
links=${LINKS:-musl glibc-static glibc-dynamic}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/runner" "$top/bench/runner.c"

echo "Machine: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(nproc) cores"
echo "Kernel: $(uname -srm)"
echo "Compiler: $(c++ --version | head -n 1)"

fresh_copy() {  # fresh_copy SAMPLE -> prints a new directory holding the sample's files
  local dir
  dir=$(mktemp -d "$work/copy.XXXXXX")
  cp "$top/samples/$1"/* "$dir"
  echo "$dir"
}

# A line of the trace is a file request when it names one of the dialer's
# files, as a name or as the path that strace -y shows for a descriptor.
dialer_file='[/"](PALVORIN|PV_121|PV_OLD)\.(INI|DAT)[">]'

count_calls() {  # count_calls SAMPLE COMMAND...
  local sample=$1 dir total
  shift
  dir=$(fresh_copy "$sample")
  (cd "$dir" && strace -f -c -o "$work/summary" -- "$@" >/dev/null) || true
  total=$(awk '$NF == "total" { print $4 }' "$work/summary")
  dir=$(fresh_copy "$sample")
  (cd "$dir" && strace -f -y -o "$work/trace" -- "$@" >/dev/null) || true
  # One call a line; exit_group does not return, and strace -c leaves it out.
  sed -E 's/^[0-9]+ +//' "$work/trace" | grep -Ev '^(\+\+\+|---|exit_group)' >"$work/calls"
  local requests others
  requests=$(grep -E "$dialer_file" "$work/calls" | grep -Evc '^(fstat|newfstatat|statx)\(' || true)
  # The host's own look-ups and checks for a request: the directory read for
  # names in any case (on the run's directory, which strace -y shows), and
  # the fstat of an opened file.
  helping=$(grep -Ec "^(openat\(AT_FDCWD[^,]*, \"\.\"|getdents64\(|close\([0-9]+<$dir>)|^(fstat|newfstatat|statx)\(.*$dialer_file" \
            "$work/calls" || true)
  others=$(grep -Ev "$dialer_file" "$work/calls" | grep -Ev "^(openat\(AT_FDCWD[^,]*, \"\.\"|getdents64\(|close\([0-9]+<$dir>)" |
           sed -E 's/\(.*//')
  echo "  system calls per run: $total (strace -c -f); file requests: $requests; the host's look-ups and checks" \
       "for them: $helping; beyond them: $((total - requests - helping))"
  echo "    beyond the requests: $(sort <<<"$others" | uniq -c | awk '{ printf "%s%s %d", sep, $2, $1; sep = ", " }')"
}

measure() {  # measure PROGRAM SAMPLE
  local program=$1 sample=$2 binary="$work/install/bin/$1"
  echo
  echo "== $program on samples/$sample, linked $link"
  mkdir "$work/$program"
  "$work/runner" time "$runs" "$top/samples/$sample" "$work/$program" "$binary"
  "$work/runner" memory 20 "$top/samples/$sample" "$work/$program" "$binary"
  if command -v strace >/dev/null; then
    count_calls "$sample" "$binary"
    local copy
    copy=$(fresh_copy "$sample")
    mkdir "$copy/copy"
    (cd "$copy" && strace -f -c -o "$work/summary" -- cp PALVORIN.INI PALVORIN.DAT copy)
    echo "  (cp of the same files: $(awk '$NF == "total" { print $4 }' "$work/summary") system calls)"
  else
    echo "  system calls: not counted (strace is not installed)"
  fi
  echo "  size: $(stat -c %s "$binary") bytes installed (stripped), $(stat -c %s "$build/$program/$program") as built"
  rm -rf "$work/$program" "$work"/copy.*
}

for link in $links; do
  case $link in
    musl) options=(--preset static) ;;
    glibc-static) options=(--preset static -DUPGRADE_MUSL=OFF) ;;
    glibc-dynamic) options=(--preset static -DUPGRADE_STATIC=OFF) ;;
    *) echo "unknown link $link" >&2; exit 2 ;;
  esac
  build=$build_prefix-$link
  cmake -S "$top" -B "$build" "${options[@]}" >/dev/null
  cmake --build "$build" --target upgrade121 upgradeold palvorin-upgrade -j 2 >/dev/null
  rm -rf "$work/install"
  cmake --install "$build" --prefix "$work/install" >/dev/null
  if [ "$link" = musl ] && ! grep -q '^UPGRADE_MUSL_SPECS:.*musl-gcc.specs' "$build/CMakeCache.txt"; then
    echo; echo "== musl: not installed (Debian: musl-tools), not measured"; continue
  fi
  measure upgrade121 121
  measure upgradeold old
  measure palvorin-upgrade 121
  measure palvorin-upgrade old
done
