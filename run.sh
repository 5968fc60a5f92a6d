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

# The writable folder the program will use: below a "-writedir=DIR" switch when one is given (the
# last one counts; as in the program, the value ends at the next '-' and blanks around it go),
# else below the user's documents folder. A DIR that cannot be made leaves the program folder.
writable="Kadrith/Quellmoor below your documents folder"
shopt -s nocasematch
for arg in "$@"; do
    if [[ $arg =~ ^-writedir=([^-]*) ]]; then
        dir=${BASH_REMATCH[1]}
        dir=${dir#"${dir%%[! $'\t']*}"}
        dir=${dir%"${dir##*[! $'\t']}"}
        if [[ -n $dir ]]; then
            writable="${dir%/}/Kadrith/Quellmoor (or $root/$program/Kadrith/Quellmoor if that cannot be made)"
        else
            writable="Kadrith/Quellmoor below your documents folder"
        fi
    fi
done
shopt -u nocasematch
echo "Starting Quellmoor from $root/$program"
echo "Writable folder: $writable (log: Logs/Quellmoor_1.log). Ctrl+C quits."
# exec: the program itself gets Ctrl+C and shuts down through its normal path.
exec "$program/quellmoor" "$@"
