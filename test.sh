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
# No debug information: the same code and the same tests, built for a good third less CPU time
# (docs/building.md). Arguments given to this script come last and may switch it back on.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_DEBUG_INFO=OFF "$@"
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
