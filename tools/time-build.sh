#!/usr/bin/env bash
# Times a clean build and the test run on N cores, as a cold CI run sees them:
# a fresh build folder, no compiler cache, the build pinned to cores 0..N-1.
#   tools/time-build.sh [CORES] [BUILD_DIR]     (TAMVO_CPUS=2-3 picks other cores)
# Prints the seconds of the configure, the build and ctest.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORES="${1:-2}"
BUILD="${2:-$ROOT/build-time-$CORES}"
CPUS="${TAMVO_CPUS:-0-$((CORES - 1))}"

rm -rf "$BUILD"
TAMVO_BUILD_DIR="$BUILD" "$ROOT/dev" setup >/dev/null
export CCACHE_DISABLE=1

now() { date +%s.%N; }
t0=$(now)
taskset -c "$CPUS" cmake -S "$ROOT" -B "$BUILD" -G Ninja ${TAMVO_CMAKE_ARGS:-} >/dev/null
t1=$(now)
# CPU seconds as well as wall time: on a busy machine the wall time says
# little, the compilers' CPU time divided by the cores much more.
TIMEFORMAT='%U %S'
{ time taskset -c "$CPUS" cmake --build "$BUILD" -j "$CORES" >"$BUILD/time-build.log" 2>&1 || { tail -30 "$BUILD/time-build.log"; exit 1; }; } 2>"$BUILD/time-cpu"
t2=$(now)
steps=$(grep -c '^\[' "$BUILD/time-build.log" || true)
(cd "$BUILD" && taskset -c "$CPUS" ctest -j "$CORES" --timeout 600 >"$BUILD/time-ctest.log" 2>&1) || tail -30 "$BUILD/time-ctest.log"
t3=$(now)
read -r user sys <"$BUILD/time-cpu"
awk -v c="$CORES" -v u="$user" -v y="$sys" -v a="$t0" -v b="$t1" -v d="$t2" -v e="$t3" -v s="$steps" 'BEGIN {
  printf "cores %s  configure %.0f s  build %.0f s (%s steps, %.0f CPU s)  ctest %.0f s  total %.0f s\n", c, b - a, d - b, s, u + y, e - d, e - a }'
grep -E 'tests passed|tests failed' "$BUILD/time-ctest.log" || true
