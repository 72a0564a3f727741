#!/usr/bin/env bash
# The real program's memory around the research sheet, under a virtual X server and against the fake
# world (no network): the program opens on the newest analysis of the "busy" sample data folder; its
# resident (RSS) and proportional (PSS) memory is read from /proc before the sheet opens, with the
# sheet open on its first page, and a minute after the sheet closes (Escape). Goal: a minute after
# closing, within 30 MB of the figure before opening.
#   bench/research_memory.sh [BUILD_DIR]     (a test build: it needs tests/fake_world)
# RESEARCH_SETTLE sets the seconds waited after closing (60 by default). RESEARCH_MAPS=1 also prints
# the mappings that grew the most between before opening and after closing (resident MB, by file
# name; the anonymous memory together).
# The sheet is opened with a click on the report's Research button, at the place it has on this
# screen (1280 x 860, the newest report of the busy folder; RESEARCH_BUTTON="X Y" moves it); when no
# page renderer starts, the button has moved and the bench says so.
set -euo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps" desktop-bench
program=$(cd "$build/src/app" && pwd)/ondrika
settle=${RESEARCH_SETTLE:-60}
. "$root/bench/busy_world.sh"

cat > "$work/measure.sh" <<'MEASURE'
#!/usr/bin/env bash
set -euo pipefail
program=$1; work=$2; settle=$3

# "rss pss" in kB, from the rollup of the process's mappings (root reads them although the
# program marks itself not dumpable; others get the resident figure alone).
memory() {
    if awk '/^Rss:/ { r = $2 } /^Pss:/ { p = $2 } END { if (r == "") exit 1; print r, p }' /proc/$1/smaps_rollup 2>/dev/null; then
        return
    fi
    awk '/^VmRSS:/ { print $2, "" }' /proc/$1/status
}
# Page renderers: the engine forks them from its zygote processes, the program's children (which
# stay for the program's life once the engine started).
renderers() {
    local n=0 zygote
    for zygote in $(pgrep -P "$1" -f QtWebEngineProcess || true); do
        n=$((n + $(pgrep -P "$zygote" | wc -l)))
    done
    echo $n
}

ONDRIKA_DATA_DIR="$work/data" ONDRIKA_ENDPOINTS="$work/endpoints.json" GSETTINGS_BACKEND=memory ONDRIKA_DEMO_LAST=1 \
    "$program" > "$work/app.out" 2>&1 &
app=$!
sleep 15  # the program starts, launches and shows the newest analysis
window=$(xdotool search --sync --onlyvisible --pid $app 2>/dev/null | head -1)
xdotool windowactivate --sync "$window" 2>/dev/null || true
before=$(memory $app)
cp /proc/$app/smaps "$work/smaps-before" 2>/dev/null || : > "$work/smaps-before"

xdotool mousemove ${RESEARCH_BUTTON:-522 768} click 1
opened=0
for _ in $(seq 1 100); do
    if [ "$(renderers $app)" -gt 0 ]; then opened=1; break; fi
    sleep 0.1
done
if [ $opened -eq 0 ]; then
    echo "research_memory: the sheet did not open (no page renderer): the Research button is not where the bench clicks" >&2
    kill -TERM $app; wait $app || true
    exit 1
fi
sleep 15  # the sheet's first page loads and draws
open=$(memory $app)

xdotool key --window "$window" Escape
sleep "$settle"
after=$(memory $app)
left=$(renderers $app)
cp /proc/$app/smaps "$work/smaps-after" 2>/dev/null || : > "$work/smaps-after"
kill -TERM $app
wait $app || true

read -r rb pb <<< "$before"
read -r ro po <<< "$open"
read -r ra pa <<< "$after"
awk -v rb="$rb" -v ro="$ro" -v ra="$ra" -v pb="$pb" -v po="$po" -v pa="$pa" -v s="$settle" -v left="$left" 'BEGIN {
    printf "research_memory: resident memory before opening the sheet %.1f MB, open %.1f MB, %d s after closing %.1f MB\n", rb / 1024, ro / 1024, s, ra / 1024
    if (pb != "") printf "research_memory: proportional memory (PSS) before %.1f MB, open %.1f MB, after closing %.1f MB\n", pb / 1024, po / 1024, pa / 1024
    printf "research_memory: page renderers left after closing: %d\n", left
    d = (ra - rb) / 1024
    printf "research_memory: after closing, %+.1f MB against before opening (goal within 30 MB): %s\n", d, (d <= 30 ? "ok" : "MISSED")
}'
MEASURE
chmod +x "$work/measure.sh"
xvfb-run -a -s "-screen 0 1280x860x24" "$work/measure.sh" "$program" "$work" "$settle"

if [ -n "${RESEARCH_MAPS:-}" ]; then
    # Resident kB per mapping name (file base name, or [anonymous]) in each reading, then the growth.
    per_mapping() {
        awk '/^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anonymous]"; if (name !~ /^\[/) { n = split(name, p, "/"); name = p[n] }; next }
             /^Rss:/ { rss[name] += $2 }
             END { for (n in rss) printf "%s\t%d\n", n, rss[n] }' "$1"
    }
    per_mapping "$work/smaps-before" > "$work/maps-before"
    per_mapping "$work/smaps-after" > "$work/maps-after"
    echo "research_memory: growth from before opening to after closing, by mapping (MB):"
    awk -F'\t' 'NR == FNR { b[$1] = $2; next } { d = $2 - b[$1]; if (d >= 512) printf "%8.1f  %s\n", d / 1024, $1 }' \
        "$work/maps-before" "$work/maps-after" | sort -n -r | head -20
fi
