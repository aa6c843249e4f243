#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it with the given arguments.
set -eu
cd "$(dirname "$0")"
scripts/deps.sh
BUILD=$(scripts/release-build.sh)
cmake --build "$BUILD" --target zivezez
# The GUI themes shipped with the program are found through the theme path,
# unless the user names one.
case " $* " in
    *" --themepath="*) exec "$BUILD/zivezez" "$@" ;;
    *) exec "$BUILD/zivezez" --themepath="$PWD/themes" "$@" ;;
esac
