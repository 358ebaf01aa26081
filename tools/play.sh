#!/bin/sh
# Installs what is missing, builds the game and its generated data in build/ (configured without
# the tests, so the test framework need not be installed; no test programs and no tools:
# tools/test.sh builds those) and runs it.
set -eu
cd "$(dirname "$0")/.."
tools/setup-debian.sh --play
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZR_TESTS=OFF
cmake --build build -j "$(nproc)" --target zr
exec build/game/zr "$@"
