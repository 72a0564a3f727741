#!/usr/bin/env bash
# The real program on a desktop without a tray host, under a virtual X server (which has none) and
# against the fake world:
#   program_tray_test.sh ONDRIKA FAKE_WORLD CLOSE_WINDOW FIXTURE_FOLDER
# It starts, maps its main window, and closing that window (as a window manager's close button
# would) ends it with status 0, since nothing could show the window again.
set -euo pipefail

program=$1
world=$2
close=$3
fixture=$4

. "$(dirname "$0")/../support/program_world.sh"
start_world "$world"

cat > "$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -euo pipefail
program=$1; close=$2; work=$3; fixture=$4
data="$work/data"
mkdir -p "$data"
cp "$fixture"/*.json "$data"/ 2>/dev/null || true
rm -f "$data/keychain.json"
# Under the sanitizers, the desktop theme plugin's D-Bus buffers outlive its unloading, where no
# suppression can name them: this run checks a clean start and quit, the rest of the suite leaks.
ONDRIKA_DATA_DIR="$data" ONDRIKA_ENDPOINTS="$work/endpoints.json" GSETTINGS_BACKEND=memory \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$program" > "$work/app.out" 2> "$work/app.err" &
pid=$!
window=
for _ in $(seq 1 200); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Ondrika"/ && /1280x860/ { print $1; exit }')
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no window: $(cat "$work/app.err")" >&2; kill -9 $pid; exit 1; }
# A close asked for while the program is still busy starting can go unheeded, as a click on a
# busy window's close button can: ask again, as a user would.
for _ in $(seq 1 5); do
    sleep 1
    "$close" "$window"
    for _ in $(seq 1 20); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $pid 2>/dev/null || break
done
if kill -0 $pid 2>/dev/null; then
    echo "FAIL: still running after its window was closed: $(cat "$work/app.err")" >&2
    kill -9 $pid
    exit 1
fi
set +e
wait $pid
status=$?
set -e
[ "$status" -eq 0 ] || { echo "FAIL: ended with $status: $(cat "$work/app.err")" >&2; exit 1; }
echo "closing the window ended it with status 0"
SESSION
chmod +x "$work/session.sh"
"$(dirname "$0")/../../support/with-xvfb.sh" 1280x860x24 "$work/session.sh" "$program" "$close" "$work" "$fixture"
echo "ok"
