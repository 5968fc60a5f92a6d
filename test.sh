#!/usr/bin/env bash
# Installs what is missing (Debian 12, as root), configures, builds everything and runs every test.
# Exits non-zero on any failure. Extra arguments are passed to cmake at configure time, e.g.
#   ./test.sh -DQM_SANITIZE=address,undefined
# BUILD_DIR names the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

tools/deps.sh test

build=${BUILD_DIR:-build}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
