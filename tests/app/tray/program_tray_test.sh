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
deadline=$((SECONDS + 60))
while [ -z "$window" ] && [ $SECONDS -lt $deadline ]; do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Ondrika"/ && /1280x860/ { print $1; exit }')
    [ -n "$window" ] || sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no window: $(cat "$work/app.err")" >&2; kill -9 $pid; exit 1; }
# One close, as a window manager's close button sends it; a program still busy starting reads it
# once it gets to its events, so the wait is for the end, by a deadline a loaded machine meets.
"$close" "$window" || { echo "FAIL: the close did not reach the window" >&2; kill -9 $pid; exit 1; }
deadline=$((SECONDS + 90))
while kill -0 $pid 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
if kill -0 $pid 2>/dev/null; then
    echo "FAIL: still running 90 s after its window was closed: $(cat "$work/app.err")" >&2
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
