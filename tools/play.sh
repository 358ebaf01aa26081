#!/bin/sh
# Installs what is missing, builds the game and its generated data in build/ (no test programs
# and no tools: tools/test.sh builds those) and runs it.
set -eu
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target zr
exec build/game/zr "$@"
