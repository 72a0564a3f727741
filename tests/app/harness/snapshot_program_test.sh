#!/usr/bin/env bash
# The real program's snapshot set, off screen and against the fake world:
#   snapshot_program_test.sh ONDRIKA FAKE_WORLD FIXTURE_FOLDER
# On a copy of the fixture, ONDRIKA_SNAPSHOTS names a folder: the program writes the four settings
# tabs and the buy panel there (each twice, the lines in that order on standard error), then ends
# by itself with status 0. It pauses about 5 s of its own.
set -euo pipefail

program=$1
world=$2
fixture=$3

. "$(dirname "$0")/../../support/fake-world.sh"
work=$(mktemp -d)
trap 'stop_fake_world; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start_fake_world "$world" "$work" || fail "the fake world did not start: $(cat "$work/world.err")"

mkdir -p "$work/data" "$work/snap" "$work/home"
cp "$fixture"/*.json "$work/data"/
rm -f "$work/data/keychain.json"

set +e
HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" QT_QPA_PLATFORM=offscreen GSETTINGS_BACKEND=memory \
    ONDRIKA_DATA_DIR="$work/data" ONDRIKA_ENDPOINTS="$work/endpoints.json" ONDRIKA_SNAPSHOTS="$work/snap" \
    timeout 300 "$program" > "$work/out" 2> "$work/err"
status=$?
set -e
[ "$status" -eq 0 ] || fail "the snapshot set ended with $status: $(cat "$work/err")"

grep -E '^(snapshots|qa): ' "$work/err" > "$work/lines" || true
cat > "$work/expected" <<'LINES'
snapshots: start
snapshots: wrote settings-in-ai.png
snapshots: wrote settings-in-ai.png
snapshots: wrote settings-in-trading.png
snapshots: wrote settings-in-trading.png
snapshots: wrote settings-in-alerts.png
snapshots: wrote settings-in-alerts.png
snapshots: wrote settings-in-privacy.png
snapshots: wrote settings-in-privacy.png
snapshots: wrote buy.png
snapshots: wrote buy.png
LINES
diff -u "$work/expected" "$work/lines" >&2 || fail "the lines differ; standard error was: $(cat "$work/err")"

for name in settings-in-ai settings-in-trading settings-in-alerts settings-in-privacy buy; do
    [ -s "$work/snap/$name.png" ] || fail "no $name.png"
done
[ "$(ls "$work/snap" | wc -l)" -eq 5 ] || fail "other files in the folder: $(ls "$work/snap")"
echo "ok"
