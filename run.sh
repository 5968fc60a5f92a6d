#!/usr/bin/env bash
# Runs the client: installs what is missing (Debian 12, as root), builds the quellmoor program,
# lays out its program folder from content/ with the fixture campaign, and starts it (in a window
# on the desktop when there is one, else headless),
# showing its log's lines as they are written. Ctrl+C ends it cleanly.
# Arguments are passed to the program, e.g. ./run.sh -autologin=testmod or ./run.sh -autoload;
# "--no-log" (run.sh's own) leaves the log in its file and shows nothing of it; "--plain" (also
# run.sh's own) lays out the test campaign without its demo, so that it starts as a plain module.
# BUILD_DIR names the build folder (default: build-run); the program folder is its "program".
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

show_log=1
plain=()
args=()
for arg in "$@"; do
    if [[ $arg == --no-log ]]; then
        show_log=0
    elif [[ $arg == --plain ]]; then
        plain=(--plain)
    else
        args+=("$arg")
    fi
done
set -- ${args[@]+"${args[@]}"}

tools/deps.sh build

build=${BUILD_DIR:-build-run}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF
cmake --build "$build" --target quellmoor qm_make_fixture qm_follow_log -j "$(nproc)"

# The program folder: the bundled content tree, the program beside it and the fixture campaign
# ("testmod"), so that there is a module to start.
program="$build/program"
tools/lay_out_program.sh ${plain[@]+"${plain[@]}"} "$build/quellmoor" "$build/tools/qm_make_fixture" "$program"

# The writable folder the program will use: below a "-writedir=DIR" switch when one is given (the
# last one counts; as in the program, the value ends at the next '-' and blanks around it go),
# else below the user's documents folder. A DIR that cannot be made leaves the program folder.
writable="Kadrith/Quellmoor below your documents folder"
logs=()
shopt -s nocasematch
for arg in "$@"; do
    if [[ $arg =~ ^-writedir=([^-]*) ]]; then
        dir=${BASH_REMATCH[1]}
        dir=${dir#"${dir%%[! $'\t']*}"}
        dir=${dir%"${dir##*[! $'\t']}"}
        if [[ -n $dir ]]; then
            writable="${dir%/}/Kadrith/Quellmoor (or $root/$program/Kadrith/Quellmoor if that cannot be made)"
            logs=(--log "${dir%/}/Kadrith/Quellmoor/Logs/Quellmoor_1.log"
                  --log "$root/$program/Kadrith/Quellmoor/Logs/Quellmoor_1.log")
        else
            writable="Kadrith/Quellmoor below your documents folder"
            logs=()
        fi
    fi
done
shopt -u nocasematch
echo "Starting Quellmoor from $root/$program"
if [[ $show_log == 1 ]]; then
    echo "Writable folder: $writable (log: Logs/Quellmoor_1.log, its lines follow; --no-log hides them). Ctrl+C quits."
    # The log's lines appear as the program writes them; the program keeps the terminal and gets
    # Ctrl+C itself, and its exit status is passed on.
    exec "$build/tools/qm_follow_log" ${logs[@]+"${logs[@]}"} -- "$program/quellmoor" "$@"
fi
echo "Writable folder: $writable (log: Logs/Quellmoor_1.log). Ctrl+C quits."
# exec: the program itself gets Ctrl+C and shuts down through its normal path.
exec "$program/quellmoor" "$@"
