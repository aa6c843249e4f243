#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, builds everything once more in
# Release, then runs the fuzz harnesses (when clang is present) over their
# seed corpora for a bounded number of runs.
set -eu
cd "$(dirname "$0")"
scripts/deps.sh

JOBS=$(nproc)
# The compiler cache keys on paths relative to the checkout, so that a clone
# in another folder reuses what an earlier build compiled.
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=1
export SDL_VIDEODRIVER=dummy
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/test/lsan.supp:print_suppressions=0

BUILD=build/test
if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZZ_SANITIZE=ON >/dev/null
fi
cmake --build "$BUILD" -j "$JOBS"
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS" --timeout 300)

# Every target again, with the benchmarks (only this build has them), optimised and without the C
# library's assertions: code that builds only in the test configuration
# shows here. It is the build run.sh makes for the player, so the short
# benchmark run (the plain 2x scaler on a room picture, against a copy of
# its output) measures what the player runs.
RELEASE=$(scripts/release-build.sh)
cmake --build "$RELEASE" -j "$JOBS"
"$RELEASE/bench/bench_scaler" --benchmark_filter='^2x/320x200/detailed/' --benchmark_min_time=0.01

if command -v clang++ >/dev/null 2>&1; then
    FUZZ=build/fuzz
    if [ ! -f "$FUZZ/build.ninja" ]; then
        CC=clang CXX=clang++ cmake -S . -B "$FUZZ" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZZ_FUZZ=ON >/dev/null
    fi
    cmake --build "$FUZZ" -j "$JOBS"
    (cd "$FUZZ" && ctest --output-on-failure -j "$JOBS" --timeout 300 -L fuzz)
fi
