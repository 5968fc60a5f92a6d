#!/usr/bin/env bash
# tools/lay_out_program.sh [--plain] PROGRAM FIXTURE_TOOL FOLDER: lays out a program folder to run
# the game from: the bundled content tree (content/), the program beside it as "quellmoor", and the
# fixture campaign that FIXTURE_TOOL (qm_make_fixture) writes, our own content with no original
# data, so that "-autologin=testmod" has a module to start. The campaign plays its demo unless
# "--plain" asks for the plain start. Files already there are replaced.
set -euo pipefail
plain=()
if [ $# -ge 1 ] && [ "$1" == --plain ]; then
    plain=(--plain)
    shift
fi
if [ $# -ne 3 ]; then
    echo "usage: $0 [--plain] PROGRAM FIXTURE_TOOL FOLDER" >&2
    exit 2
fi
program=$1 fixture=$2 folder=$3
source_root=$(cd "$(dirname "$0")/.." && pwd)

mkdir -p "$folder"
cp -R "$source_root/content/." "$folder/"
# Through a new name: a program still running from the folder keeps its own file.
cp "$program" "$folder/quellmoor.new"
mv -f "$folder/quellmoor.new" "$folder/quellmoor"
"$fixture" ${plain[@]+"${plain[@]}"} "$folder"
