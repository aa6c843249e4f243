#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only when
# something is missing, so that a warm machine does no network work.
set -eu

PACKAGES=(
    cmake g++ ninja-build pkg-config ccache
    libgtest-dev libgmock-dev libbenchmark-dev
    libsdl1.2-dev zlib1g-dev libminizip-dev libmad0-dev libvorbisidec-dev
    clang libclang-rt-dev
    xvfb xauth x11-apps
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
