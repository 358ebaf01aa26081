#!/bin/sh
# Installs what is missing, builds everything in build-test/ (the game, its data, the tools and
# the test programs) with the sanitizers, a compiler warning failing the build, and runs every
# test under a private X server.
set -eu
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZR_SANITIZE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build-test -j "$(nproc)"
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build-test --output-on-failure -j "$(nproc)" "$@"
