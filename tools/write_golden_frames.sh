#!/usr/bin/env bash
# Writes the golden frames again: the demo's four screenshots at 320 x 240 (after the arrival, in
# the conversation, in the fight and in the ruins) that the program test GoldenFramesProgram compares with,
# kept in tests/data/frames, and the README's picture docs/demo.png (the arrival's). Run it
# when the test campaign's content or the drawing changes on purpose, look at the pictures, and
# commit them with the change.
#   tools/write_golden_frames.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target test_app
out="$PWD/tests/data/frames"
mkdir -p "$out"
QM_WRITE_GOLDEN_FRAMES="$out" "$build/tests/test_app" --gtest_filter='GoldenFramesProgram.*'
cp "$out/arrival.png" docs/demo.png
echo "written: $out/arrival.png $out/conversation.png $out/fight.png $out/ruins.png docs/demo.png"
