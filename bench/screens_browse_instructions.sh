#!/usr/bin/env bash
# The instructions of Explore's typing frames, counted under callgrind, where a shared machine
# cannot disturb them: the screen's frames as bench_screens_browse types its first words, each
# frame a dump of its own ("key": the frame a key was typed in; "between": the frames after it),
# and the plain grid's frames as the same words are typed into it ("plain-key", "plain-between");
# what one frame of each kind took at most and at the median, in millions of instructions, and the
# slowest key frame against the plain grid's.
#   bench/screens_browse_instructions.sh [BUILD_DIR]   (a build with -DONDRIKA_BUILD_BENCH=ON)
# FRAMES_LIST=1 lists every frame in order first.
set -euo pipefail

build=${1:-build}
program=$(cd "$build/bench" && pwd)/bench_screens_browse
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each thread is counted apart: only the GUI thread's (the first) frames are read, not the work
# of the state's threads that falls in a frame's time.
(cd "$work" && valgrind --tool=callgrind --dump-instr=no --dump-line=no --separate-threads=yes \
    --callgrind-out-file="$work/frames" "$program" >/dev/null 2>"$work/valgrind.log")
# Each dump names its label in its "desc: Trigger" line and its count in its "summary:" line; in
# the order they were written.
for file in $(cd "$work" && ls -v frames.*-01); do
    file="$work/$file"
    awk '/^desc: Trigger: Client Request: / { label = $NF } /^summary:/ { print label, $2 }' "$file"
done | awk '$1 ~ /^(plain-)?(key|between)$/' > "$work/frames"
if [[ -n "${FRAMES_LIST:-}" ]]; then
    # Every frame in order: the key's number, the frame's kind and its millions of instructions.
    awk '$1 == "key" || $1 == "plain-key" { ++key } { printf "%d %s %.1f\n", key, $1, $2 / 1e6 }' "$work/frames"
fi
sort -k1,1 -k2,2n "$work/frames" | awk '
    { count[$1]++; values[$1, count[$1]] = $2 }
    END {
        for (label in count) {
            n = count[label]
            printf "screens_browse: %s frames under callgrind: %d, most %.1f M instructions, median %.1f M\n",
                label, n, values[label, n] / 1e6, values[label, int((n + 1) / 2)] / 1e6
            most[label] = values[label, n]
        }
        if (most["plain-key"] > 0)
            printf "screens_browse: the largest key frame against the plain grid'"'"'s largest: %.1f M against %.1f M instructions (%.2fx)\n",
                most["key"] / 1e6, most["plain-key"] / 1e6, most["key"] / most["plain-key"]
    }'
