#!/usr/bin/env bash
# Installs what is missing (Debian 12, as root), configures, builds everything and runs every test.
# Exits non-zero on any failure. Extra arguments are passed to cmake at configure time, e.g.
#   ./test.sh -DQM_SANITIZE=address,undefined
# BUILD_DIR names the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

packages=(cmake ninja-build g++ ccache pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          zlib1g-dev libexpat1-dev libjpeg62-turbo-dev libpng-dev nlohmann-json3-dev
          libeigen3-dev python3)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${BUILD_DIR:-build}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
