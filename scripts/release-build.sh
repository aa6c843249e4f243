#!/usr/bin/env bash
# Configures the optimised build in build/release: the program the player
# starts with run.sh and the benchmarks that test.sh runs come from this one
# configuration, so that what the benchmarks measure is what the player
# gets. A build folder configured otherwise (an older run.sh made one with
# less optimisation) is configured again. Prints the folder.
set -eu
cd "$(dirname "$0")/.."
BUILD=build/release
if [ ! -f "$BUILD/build.ninja" ] || ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$BUILD/CMakeCache.txt"; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
echo "$BUILD"
