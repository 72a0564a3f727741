#!/usr/bin/env bash
# The real program's window read over AT-SPI, as a screen reader reads it: under a virtual X server,
# with a private D-Bus session and the accessibility bus of its own, against the fake world, on
# copies of the "busy" sample folder. Eight starts, each read by accessible_tree.py:
# - the home screen: the home tiles' figures readable, the top bar's tab of the screen shown
#   checked, a disabled button reported disabled;
# - the newest stored analysis: its price and verdict readable;
# - its buy panel, opened as a screen reader opens it, in practice: its options checked, its figures
#   and sentences readable;
# - every service unreachable: the error sentence readable;
# - Big money and Portfolio: their headings, sentences, captions and figures readable;
# - Explore: an event's outcomes readable, each with its price;
# - a first start on an empty folder: the welcome sheet read as a dialog by its title, its words
#   readable.
# On each: every control and every dialog named, no unknown role, one option checked in each set of
# options.
#   accessible_program_test.sh ONDRIKA FAKE_WORLD FIXTURE_FOLDER
set -euo pipefail

program=$1
world=$2
fixture=$3
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../support/program_world.sh"

start_world "$world"
# Every service on a port nothing listens on: loading the markets fails.
python3 - "$work/endpoints.json" "$work/unreachable.json" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    services = json.load(f)
with open(sys.argv[2], "w") as f:
    json.dump({name: "http://127.0.0.1:1" for name in services}, f)
PY

cat > "$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
# Inside the virtual display and the private session bus.
set -euo pipefail
program=$1; work=$2; fixture=$3; here=$4
launcher=
running=
stop() {
    if [ -n "$running" ]; then kill -TERM "$running" 2>/dev/null || true; wait "$running" 2>/dev/null || true; fi
    if [ -n "$launcher" ]; then kill -TERM "$launcher" 2>/dev/null || true; wait "$launcher" 2>/dev/null || true; fi
}
trap stop EXIT

# The accessibility bus and its registry, on this session only.
/usr/libexec/at-spi-bus-launcher --launch-immediately > "$work/a11y.out" 2>&1 &
launcher=$!
ready=
for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
        ready=1; break
    fi
    sleep 0.1
done
[ -n "$ready" ] || { echo "FAIL: no accessibility bus: $(cat "$work/a11y.out")" >&2; exit 1; }

# One start of the program on a fresh copy of the sample folder, read by accessible_tree.py with
# the given checks; the program ends before the next start.
read_window() {
    local label=$1 endpoints=$2; shift 2
    local data="$work/data-$label" status
    mkdir -p "$data"
    # FRESH=1: a first start, on an empty folder.
    if [ -z "${FRESH:-}" ]; then
        cp "$fixture"/*.json "$data"/
        rm -f "$data/keychain.json"
    fi
    env ONDRIKA_DATA_DIR="$data" ONDRIKA_ENDPOINTS="$endpoints" QT_QPA_PLATFORM=xcb \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 GSETTINGS_BACKEND=memory $RUN_ENV \
        "$program" > "$work/$label.out" 2> "$work/$label.err" &
    running=$!
    set +e
    /usr/bin/python3 "$here/accessible_tree.py" --window Ondrika "$@" > "$work/$label.tree" 2>&1
    status=$?
    set -e
    kill -TERM "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
    running=
    echo "== $label"
    cat "$work/$label.tree"
    [ "$status" -eq 0 ] || { echo "program's output:"; tail -20 "$work/$label.err"; }
    return "$status"
}

failed=0
# Home: the top bar's tab of the screen shown is the checked one; Send waits for a question; the
# practice balance tile and a trending card read whole, its price after its question.
RUN_ENV="ONDRIKA_DEMO_SECTION=home" read_window home "$work/endpoints.json" \
    --checked "Analyse" --disabled "Send" --text '$1,000' --text "Ohio Senate race?, 42%" || failed=1
# The sample folder's newest analysis: its price and its verdict.
RUN_ENV="ONDRIKA_DEMO_LAST=1" read_window report "$work/endpoints.json" \
    --text "at 95¢ a share" --text "Bet No" --text "The price looks fair." || failed=1
# The same analysis's buy panel, opened from its Bet button, in practice: the mode, the side and the
# Dollars/Shares choice read as checked options, the figures with their labels, the limit sentence
# and the Buy button with its amount; nothing hidden in the panel stands in the tree with no name.
RUN_ENV="ONDRIKA_DEMO_LAST=1" read_window buy "$work/endpoints.json" --press "Bet No" \
    --checked "Practice" --checked "Dollars" --checked "+1¢" \
    --text "Pretend money. Nothing is sent to Polymarket." --text "Total, fee included ≈ \$10.00" \
    --matching '^Buy No, [0-9.]+¢$' --matching '^Price now [0-9.]+¢ a share$' \
    --matching '^Limit [0-9.]+¢ a share' --text "Practice buy No · \$10.00" || failed=1
RUN_ENV="ONDRIKA_DEMO_SECTION=home" read_window error "$work/unreachable.json" \
    --text "Couldn't load markets." || failed=1
# Big money: the page's heading and sentence, the copy-trading card's title and its Start, greyed
# out while no wallet is followed; a large trade read with its amount, the leaderboard's ranks and
# wallets. The trade's age counts from the fake world's start, a minute or more before this start
# on a busy machine.
RUN_ENV="ONDRIKA_DEMO_SECTION=whales" read_window bigmoney "$work/endpoints.json" \
    --text "Big money" --text "Recent Polymarket trades over" --text "Copy trading" --disabled "Start (practice)" \
    --matching 'Will the Fed cut rates in January\?, Bought Yes at 38¢ · quietfund · [0-9]+ minutes ago, \$20K' \
    --text "Rank 1" --text "0x8c2a…1c3e · \$3.1M traded" || failed=1
# Explore: an event of several outcome markets read as its title and one button an outcome, each
# with its price, and the day's change with the outcome it names; the bar the keyboard walks stays
# out of the tree until it walks them.
RUN_ENV="ONDRIKA_DEMO_SECTION=browse" read_window explore "$work/endpoints.json" \
    --checked "Explore" --checked "Trending" --text "Lakeport mayoral election winner" \
    --text "Dana Okafor 47%" --text "Luis Brandt 32%" --text "Priya Sen 15%" --text "Tomas Reyes 6%" \
    --text "Dana Okafor +5 pts" || failed=1
# Portfolio with no practice positions: the tiles' captions and the empty list's sentence.
RUN_ENV="ONDRIKA_DEMO_SECTION=portfolio" read_window portfolio "$work/endpoints.json" \
    --text "Cash: \$1,000, Pretend money, ready to practise with" --text "Your Polymarket positions" \
    --text "Nothing here yet." || failed=1
# A first start: the welcome sheet, named as it is titled, its sentence and its Start.
FRESH=1 RUN_ENV="" read_window welcome "$work/endpoints.json" --dialog "Welcome to Ondrika" \
    --text "Welcome to Ondrika" --text "A prediction-market analyst that lives on your computer." \
    --text "You can start now." || failed=1
exit "$failed"
SESSION
chmod +x "$work/session.sh"
# A home of its own: what the session starts on demand (the keyring) keeps its files there.
mkdir -p "$work/home/.cache" "$work/home/.config" "$work/home/.local/share" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
"$here/../../support/with-xvfb.sh" 1280x860x24 dbus-run-session -- "$work/session.sh" "$program" "$work" "$fixture" "$here"
echo "ok"
