#!/usr/bin/env bash
# Runs the client: installs what is missing (Debian 12, as root), builds the quellmoor program,
# lays out its program folder from content/ and starts it headless. Ctrl+C ends it cleanly.
# Arguments are passed to the program, e.g. ./run.sh -singlecore -writedir=/tmp/saves
# BUILD_DIR names the build folder (default: build-run); the program folder is its "program".
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

tools/deps.sh build

build=${BUILD_DIR:-build-run}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF
cmake --build "$build" --target quellmoor -j "$(nproc)"

# The program folder: the bundled content tree with the program beside it.
program="$build/program"
mkdir -p "$program"
cp -R content/. "$program/"
cp "$build/quellmoor" "$program/quellmoor"

documents=${XDG_DOCUMENTS_DIR:-$HOME/Documents}
echo "Starting Quellmoor from $root/$program"
echo "Writable folder: $documents/Kadrith/Quellmoor (log: Logs/Quellmoor_1.log). Ctrl+C quits."
# exec: the program itself gets Ctrl+C and shuts down through its normal path.
exec "$program/quellmoor" "$@"
