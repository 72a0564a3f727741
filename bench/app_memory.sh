#!/usr/bin/env bash
# The real program's resident memory after 15 s on the "busy" sample data folder, under a virtual
# X server and against the fake world (no network); goal under 150 MB.
#   bench/app_memory.sh [BUILD_DIR]     (a test build: it needs tests/fake_world)
# APP_ENV adds settings to the program's environment, e.g. APP_ENV=QSG_RHI_BACKEND=opengl to draw
# the window with OpenGL (Mesa's software GL here) where the program, finding no GPU, would draw it
# with Qt Quick's software scene graph.
# APP_PROGRAM runs another copy of the program (an older build, to compare) over the same world.
# APP_MAPS=1 also prints where the memory is: resident and private dirty memory per mapped file,
# the heaps and the other anonymous memory, largest first.
set -euo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
program=${APP_PROGRAM:-$build/src/app/ondrika}
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
. "$root/bench/busy_world.sh"

cat > "$work/measure.sh" <<'MEASURE'
#!/usr/bin/env bash
set -euo pipefail
program=$1; work=$2
ONDRIKA_DATA_DIR="$work/data" ONDRIKA_ENDPOINTS="$work/endpoints.json" GSETTINGS_BACKEND=memory \
    env ${APP_ENV:-} "$program" > "$work/app.out" 2>&1 &
pid=$!
sleep 15
rss=$(awk '/^VmRSS:/ { print $2 }' /proc/$pid/status)
# The program marks itself not dumpable, which keeps other processes of the user (this script
# included) out of its mappings; root may still read them.
if ! cp /proc/$pid/smaps "$work/smaps" 2>/dev/null; then
    echo "app_memory: only root can read the program's mappings; APP_MAPS shows nothing" >&2
    : > "$work/smaps"
fi
kill -TERM $pid
wait $pid || true
awk -v kb="$rss" 'BEGIN { printf "app_memory: resident memory after 15 s on the busy folder: %.1f MB (goal under 150 MB)\n", kb / 1024 }'
MEASURE
chmod +x "$work/measure.sh"
xvfb-run -a -s "-screen 0 1280x860x24" "$work/measure.sh" "$program" "$work"

if [ -n "${APP_MAPS:-}" ]; then
    # A mapping's header line starts with its address range; its name is the last field when it
    # has one. Files go by their base name; an anonymous mapping of 1 MB or more resident is shown
    # on its own with its size (the allocator's thread arenas, the GL driver's buffers), the rest
    # of the anonymous memory together.
    awk '
        function flush() {
            if (anon && ars >= 1024) { name = sprintf("[anonymous %s, %d MB mapped]", start, size / 1024); rss[name] += ars; dirty[name] += adirty }
            else if (anon) { rss["[anonymous]"] += ars; dirty["[anonymous]"] += adirty }
            anon = 0; ars = 0; adirty = 0
        }
        /^[0-9a-f]+-[0-9a-f]+ / {
            flush()
            split($1, range, "-")
            start = range[1]
            name = (NF >= 6) ? $6 : ""
            if (name == "") anon = 1
            else if (name !~ /^\[/) { n = split(name, parts, "/"); name = parts[n] }
            next
        }
        anon && /^Size:/ { size = $2; next }
        anon && /^Rss:/ { ars = $2; total += $2; next }
        anon && /^Private_Dirty:/ { adirty = $2; next }
        /^Rss:/ { rss[name] += $2; total += $2 }
        /^Private_Dirty:/ { dirty[name] += $2 }
        END {
            flush()
            printf "%8s %8s  %s\n", "rss MB", "dirty MB", "mapping"
            for (n in rss) if (rss[n] >= 256) printf "%8.1f %8.1f  %s\n", rss[n] / 1024, dirty[n] / 1024, n | "sort -n -r"
            close("sort -n -r")
            small = 0
            for (n in rss) if (rss[n] < 256) small += rss[n]
            printf "%8.1f %8s  %s\n%8.1f %8s  %s\n", small / 1024, "", "(mappings under 0.25 MB each)", total / 1024, "", "total"
        }' "$work/smaps"
fi
