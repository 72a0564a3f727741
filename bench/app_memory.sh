#!/usr/bin/env bash
# The real program's resident memory after 15 s on the "busy" sample data folder, under a virtual
# X server and against the fake world (no network); goal under 150 MB.
#   bench/app_memory.sh [BUILD_DIR]     (a test build: it needs tests/fake_world)
# APP_ENV adds settings to the program's environment, e.g. APP_ENV=QT_QUICK_BACKEND=software to
# leave out the GL driver (Xvfb has only Mesa's software GL, which takes a good part of the figure).
set -euo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
world_pid=
cleanup() {
    if [ -n "$world_pid" ]; then kill "$world_pid" 2>/dev/null || true; wait "$world_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

"$build/tests/fake_world" --endpoints "$work/endpoints.json" > "$work/world.out" &
world_pid=$!
for _ in $(seq 1 200); do [ -s "$work/world.out" ] && break; sleep 0.05; done
mkdir -p "$work/data"
cp "$root"/tests/fixtures/app/busy/*.json "$work/data"/

cat > "$work/measure.sh" <<'MEASURE'
#!/usr/bin/env bash
set -euo pipefail
program=$1; work=$2
ONDRIKA_DATA_DIR="$work/data" ONDRIKA_ENDPOINTS="$work/endpoints.json" GSETTINGS_BACKEND=memory \
    env ${APP_ENV:-} "$program" > "$work/app.out" 2>&1 &
pid=$!
sleep 15
rss=$(awk '/^VmRSS:/ { print $2 }' /proc/$pid/status)
kill -TERM $pid
wait $pid || true
awk -v kb="$rss" 'BEGIN { printf "app_memory: resident memory after 15 s on the busy folder: %.1f MB (goal under 150 MB)\n", kb / 1024 }'
MEASURE
chmod +x "$work/measure.sh"
xvfb-run -a -s "-screen 0 1280x860x24" "$work/measure.sh" "$(cd "$build" && pwd)/src/app/ondrika" "$work"
