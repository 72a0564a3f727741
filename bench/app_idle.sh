#!/usr/bin/env bash
# The real program at rest: how often its threads wake in a minute with nothing to do, shown and
# then hidden, beside a plain Qt Quick window holding one focused text field, drawn on the same
# virtual X server in the same run. Both are started, left to settle, counted over IDLE_SECONDS
# (60 by default) with their windows shown and active, then minimised through a window manager
# (openbox, so that activation and minimising are a desktop's) and counted again.
#   bench/app_idle.sh [BUILD_DIR]     (a test build: it needs tests/fake_world)
# A wake-up is a voluntary context switch of one of the process's threads (/proc/PID/task/*/status):
# each time a thread that went to sleep is woken. Printed per thread name, so that the thread that
# wakes shows.
# Goals: hidden, no more wake-ups than the plain window's, beside what the program's own periodic
# timers may take (the background watch's and the tray ticker's periods, when they fall inside the
# minute); shown and idle, no more than twice the plain window's (a text field's cursor blinks).
set -euo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps" desktop-bench
program=$(cd "$build/src/app" && pwd)/ondrika
seconds=${IDLE_SECONDS:-60}
. "$root/bench/busy_world.sh"

cat > "$work/plain.qml" <<'QML'
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 1280; height: 860; visible: true
    TextField { anchors.centerIn: parent; width: 400; focus: true; placeholderText: "Ask about a market" }
}
QML

cat > "$work/measure.sh" <<'MEASURE'
#!/usr/bin/env bash
set -euo pipefail
program=$1; work=$2; seconds=$3

# Every thread's voluntary switches, "name<TAB>count" per thread.
switches() {
    for task in /proc/$1/task/*; do
        name=$(cat "$task/comm" 2>/dev/null) || continue
        count=$(awk '/^voluntary_ctxt_switches:/ { print $2 }' "$task/status" 2>/dev/null) || continue
        printf '%s\t%s\t%s\n' "${task##*/}" "$name" "$count"
    done
}

# The wake-ups of each thread between two readings, summed by thread name, largest first;
# the total on the last line.
wakeups() {
    awk -F'\t' 'NR == FNR { before[$1] = $3; next }
                { d = $3 - (($1 in before) ? before[$1] : 0); by[$2] += d; total += d }
                END { for (n in by) if (by[n] > 0) printf "    %6d  %s\n", by[n], n | "sort -n -r"; close("sort -n -r");
                      printf "total %d\n", total }' "$1" "$2"
}

count() {  # count PID LABEL
    switches "$1" > "$work/before"
    sleep "$seconds"
    switches "$1" > "$work/after"
    wakeups "$work/before" "$work/after" > "$work/$2"
}

windows() { xdotool search --onlyvisible --pid "$1" 2>/dev/null || true; }

openbox > "$work/wm.out" 2>&1 &
wm=$!
sleep 1

GSETTINGS_BACKEND=memory /usr/lib/qt6/bin/qml "$work/plain.qml" > "$work/plain.out" 2>&1 &
plain=$!
ONDRIKA_DATA_DIR="$work/data" ONDRIKA_ENDPOINTS="$work/endpoints.json" GSETTINGS_BACKEND=memory \
    "$program" > "$work/app.out" 2>&1 &
app=$!
sleep 15  # both start, load and draw; the program's launch work ends

# Counted one after the other, so that neither's drawing wakes the other's X connection.
# Each is counted while it is the active window, as a person at the desk would have it.
for w in $(windows $plain); do xdotool windowactivate --sync "$w"; done
count $plain plain-shown
for w in $(windows $app); do xdotool windowactivate --sync "$w"; done
count $app app-shown
for w in $(windows $plain) $(windows $app); do xdotool windowminimize --sync "$w"; done
sleep 2
count $plain plain-hidden
count $app app-hidden

kill -TERM $app $plain $wm
wait $app || true
wait $plain || true
wait $wm || true

total() { awk '/^total/ { print $2 }' "$work/$1"; }
for state in shown hidden; do
    p=$(total plain-$state); a=$(total app-$state)
    echo "app_idle: $state, wake-ups in $seconds s: program $a, plain Qt Quick window $p"
    sed 's/^/  program /' "$work/app-$state" | grep -v '^  program total'
done
awk -v ps="$(total plain-shown)" -v as="$(total app-shown)" -v ph="$(total plain-hidden)" -v ah="$(total app-hidden)" 'BEGIN {
    printf "app_idle: shown, program / plain: %.2f (goal at most 2)\n", (ps > 0 ? as / ps : as)
    printf "app_idle: hidden, program %d against plain %d (goal: no more than the plain window, beside the program'"'"'s own periods)\n", ah, ph
}'
MEASURE
chmod +x "$work/measure.sh"
xvfb-run -a -s "-screen 0 1280x860x24" "$work/measure.sh" "$program" "$work" "$seconds"
