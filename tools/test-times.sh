#!/bin/sh
# Writes tests/test-times.txt from the times of the last full test run in build-test/: every test
# over 5 s, in ctest's own cost format, for a fresh build tree's first run to start them first.
set -eu
cd "$(dirname "$0")/.."
awk 'NF == 3 && $3 > 5 { printf "%s %d %.1f\n", $1, 1, $3 } $1 == "---" { exit }' \
    build-test/Testing/Temporary/CTestCostData.txt | sort > tests/test-times.txt
wc -l tests/test-times.txt
