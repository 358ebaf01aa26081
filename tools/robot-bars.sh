#!/bin/sh
# The robot judgement's bars set again from the wide sample of race clocks: each stock track and
# level ridden as the robot tests ride it (2 laps; 6 robots on the practice track, 4 on the
# hillside) from the 48 sample clocks, `ride-log race --clocks sample --sample`, three races
# niced at a time in homes of their own; each output kept in OUT, then every figure's spread and
# the rows for the bars' table in tools/race-judge/race_judge.cpp printed. A Release build of
# ride-log is enough: cmake --build build-rel --target ride-log.
#   tools/robot-bars.sh [BUILD (build-rel)] [OUT (BUILD/robot-bars)] [CLOCKS (sample)]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-rel}
out=${2:-$build/robot-bars}
clocks=${3:-sample}
tool="$(pwd)/$build/tools/ride-log"
game="$(pwd)/$build/game"
[ -x "$tool" ] || { echo "no $tool: build the target ride-log first" >&2; exit 1; }
mkdir -p "$out"
one() {
    track=$1 level=$2 robots=$3
    home=$(mktemp -d)
    ZR_HOME="$game" XDG_DATA_HOME="$home" nice xvfb-run -a -s "-screen 0 640x480x24" "$tool" race --track "$track" \
        --level "$level" --robots "$robots" --laps 2 --clocks "$clocks" --sample > "$out/$track-$level.txt" 2>&1 || true
    rm -rf "$home"
}
for level in novice amateur expert; do
    one practice $level 6 &
    one hillside $level 4 &
    [ "$level" = novice ] || wait   # at most three or four at a time
done
wait
for track in practice hillside; do
    for level in novice amateur expert; do
        grep -E "^(practice|hillside) |^  sample|^  (pace|within|downs|falls|laps|rated|finished).*; bar [0-9]|bars row" \
            "$out/$track-$level.txt" || echo "$track $level: no sample printed (see $out/$track-$level.txt)"
    done
done
