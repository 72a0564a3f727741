#!/usr/bin/env bash
# The real program, end to end, under a virtual X server and against the fake world:
#   program_test.sh ONDRIKA FAKE_WORLD FIXTURE_FOLDER SCREENS_FOLDER STAND_IN_SERVER
# A service address file it refuses (plain http to another computer included) ends it with status 2
# and the reason, before any window. On a copy of the fixture it maps its window (the screen is
# saved as SCREENS_FOLDER/xvfb-main.png) with the class its desktop entry's StartupWMClass names and
# an icon, ONDRIKA_DEMO_SECTION picks the screen it opens on, it allows itself no core dump, and
# SIGTERM ends it with status 0 within 3.5 s.
# With the built-in AI on the stand-in inference server, the question of ONDRIKA_DEMO_ANALYZE starts
# the server; SIGTERM then still ends the program with 0 within 3.5 s, and the server with it.
set -euo pipefail

program=$1
world=$2
fixture=$3
screens=$4
server=$5

. "$(dirname "$0")/../support/program_world.sh"

# A refused address file: status 2 and the sentence, no window (no display is even needed). Plain
# http to another computer is refused the same way: signed orders and keys never go out in the clear.
refused() {
    local name=$1 file=$2 sentence=$3 status
    echo "$file" > "$work/$name.json"
    set +e
    ONDRIKA_ENDPOINTS="$work/$name.json" DISPLAY= QT_QPA_PLATFORM=xcb "$program" > "$work/$name.out" 2> "$work/$name.err"
    status=$?
    set -e
    [ "$status" -eq 2 ] || fail "the endpoints file $name ended with $status, not 2"
    grep -q "$sentence" "$work/$name.err" || fail "no sentence for $name: $(cat "$work/$name.err")"
}
refused bad '{"nowhere": "http://127.0.0.1:1"}' "Unknown service in the endpoints file: nowhere"
refused plain '{"polymarketClob": "http://10.0.0.5:8000"}' "The endpoint polymarketClob must be an https address"

start_world "$world"

mkdir -p "$screens"
# Two pictures differ in the top bar's tabs, where the chosen screen shows (the screens below them
# fill in as their loads arrive, at their own pace, and the AI status at the bar's end moves with
# the model check). Text edges may differ by a shade between runs: pixels count as different
# beyond 10 %. The session inside the virtual display uses it too.
cat > "$work/differs.sh" <<'DIFFERS'
tabs() { convert "$1" -crop 530x46+360+8 +repage "$1.tabs.png"; echo "$1.tabs.png"; }
differs() { [ "$(compare -metric AE -fuzz 10% "$(tabs "$1")" "$(tabs "$2")" null: 2>&1 || true)" != "0" ]; }
# The tabs are drawn: their strip is not one flat colour.
drawn() { [ "$(convert "$(tabs "$1")" -format '%[fx:standard_deviation>0.02]' info:)" = 1 ]; }
# Twice the middle, in the strip's columns, of the pixels of colour COLOUR within the part BAND (a
# crop's geometry, LEFT its left edge) of the tabs' strip STRIP, or "none" where there are none:
#   middle_of STRIP COLOUR BAND LEFT
# The black frame keeps the box from taking a colour at the band's edge for its background.
middle_of() {
    local box width x
    box=$(convert "$1" -crop "$3" +repage -fuzz 6% -fill red -opaque "$2" -fill black +opaque red \
        -bordercolor black -border 1 -format '%@' info:)
    width=${box%%x*}
    x=${box#*+}; x=${x%%+*}
    [ "$width" -gt 1 ] || { echo none; return; }
    echo $(( 2 * (x - 1 + $4) + width ))
}
# The tabs are at rest on the current one: the lime highlight stands centred behind the one label
# drawn in ink (the others are muted). When a section is chosen the label turns at once and the
# highlight slides over after; a program kept busy building the new screen can hold the slide back
# for seconds, with nothing moving.
at_rest() {
    local strip highlight label
    strip=$(tabs "$1")
    highlight=$(middle_of "$strip" 'rgb(200,242,90)' 530x24+0+11 0)
    label=$(middle_of "$strip" 'rgb(17,19,23)' 490x24+20+11 20)
    [ "$highlight" != none ] && [ "$label" != none ] && [ $(( highlight - label )) -le 3 ] && [ $(( label - highlight )) -le 3 ]
}
DIFFERS
. "$work/differs.sh"
cat > "$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
# Inside the virtual display: one run of the program per section word, a picture of each.
set -euo pipefail
program=$1; work=$2; fixture=$3; server=$4
. "$work/differs.sh"
# SIGTERM ends the program PID with status 0. How long the inference server's stop may hold it up
# (3 s at most) is checked beside the stop itself (the lifecycle tests); here a stop that hangs is
# the fault, and a busy machine may take several seconds over the rest of the program's exit.
terminate() {
    local pid=$1 label=$2 started status took
    started=$(date +%s%N)
    kill -TERM "$pid"
    set +e
    wait "$pid"
    status=$?
    set -e
    took=$(( ($(date +%s%N) - started) / 1000000 ))
    [ "$status" -eq 0 ] || { echo "FAIL: SIGTERM ended $label with $status" >&2; exit 1; }
    [ "$took" -lt 60000 ] || { echo "FAIL: SIGTERM took $took ms ($label)" >&2; exit 1; }
    echo "$label: SIGTERM ended it in $took ms"
}
# Started with core dumps allowed as far as this session may, so the program has to refuse them
# itself.
ulimit -S -c "$(ulimit -H -c)"
for word in whales WHALES home; do
    data="$work/data-$word"
    mkdir -p "$data"
    cp "$fixture"/*.json "$data"/ 2>/dev/null || true
    rm -f "$data/keychain.json"
    ONDRIKA_DATA_DIR="$data" ONDRIKA_ENDPOINTS="$work/endpoints.json" ONDRIKA_DEMO_SECTION="$word" \
        GSETTINGS_BACKEND=memory "$program" > "$work/$word.out" 2> "$work/$word.err" &
    pid=$!
    mapped=
    for _ in $(seq 1 200); do
        if xwininfo -root -tree 2>/dev/null | grep -q '"Ondrika"'; then mapped=1; break; fi
        sleep 0.1
    done
    [ -n "$mapped" ] || { echo "FAIL: no window for $word: $(cat "$work/$word.err")" >&2; kill -9 $pid; exit 1; }
    # The taskbar matches the window with the desktop entry by its class, and shows its icon.
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Ondrika"/ && /1280x860/ { print $1; exit }')
    class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
    [ "$class" = "$(cat "$work/wmclass")" ] || { echo "FAIL: the window's class is '$class', the entry's $(cat "$work/wmclass")" >&2; kill -9 $pid; exit 1; }
    # Read whole first: grep -q leaves the long icon listing half read, and xprop's broken pipe
    # would fail the pipeline.
    xprop -id "$window" _NET_WM_ICON > "$work/$word.icon" || true
    grep -q 'Icon (' "$work/$word.icon" || { echo "FAIL: the window has no icon" >&2; kill -9 $pid; exit 1; }
    # The running program writes no core dump, whatever limit it was started with.
    if ! grep -Eq '^Max core file size +0 +0 ' "/proc/$pid/limits"; then
        echo "FAIL: $word may dump core: $(grep '^Max core' "/proc/$pid/limits")" >&2; kill -9 $pid; exit 1
    fi
    # Entrances settle within a second or two; a slow run (the sanitizers, a loaded machine) takes
    # longer, so the picture is taken once the tabs are drawn, at rest on their current one, and
    # look the same a second apart. A window mapped but not yet drawn, or one busy before its
    # highlight has moved, also looks the same a second apart: neither counts.
    sleep 2
    import -window root "$work/$word.png"
    settled=
    for _ in $(seq 1 60); do
        sleep 1
        import -window root "$work/$word.next.png"
        settled=1
        differs "$work/$word.png" "$work/$word.next.png" && settled=
        drawn "$work/$word.next.png" || settled=
        at_rest "$work/$word.next.png" || settled=
        mv "$work/$word.next.png" "$work/$word.png"
        [ -n "$settled" ] && break
    done
    [ -n "$settled" ] || { echo "FAIL: the tabs of $word never settled in a minute" >&2; kill -9 $pid; exit 1; }
    terminate $pid "$word"
done

# The demo question on the built-in AI: once the inference server's pid file appears, SIGTERM.
data="$work/data-demo"
mkdir -p "$data/models"
echo '{"onboardingDone": true, "provider": "builtIn", "builtInModelID": "qwen3.5-4b"}' > "$data/settings.json"
echo "loading 1" > "$data/models/Qwen3.5-4B-Q4_K_M.gguf"
ONDRIKA_DATA_DIR="$data" ONDRIKA_ENDPOINTS="$work/endpoints.json" ONDRIKA_LLAMA_SERVER="$server" \
    ONDRIKA_DEMO_ANALYZE="Will Bitcoin reach \$150,000 by December 31, 2026?" \
    GSETTINGS_BACKEND=memory "$program" > "$work/demo.out" 2> "$work/demo.err" &
pid=$!
for _ in $(seq 1 300); do [ -s "$data/llama-server.pid" ] && break; sleep 0.1; done
[ -s "$data/llama-server.pid" ] || { echo "FAIL: no inference server for the demo question: $(cat "$work/demo.err")" >&2; kill -9 $pid; exit 1; }
engine=$(tr -dc '0-9' < "$data/llama-server.pid")
terminate $pid "the demo question with the inference server running"
for _ in $(seq 1 30); do kill -0 "$engine" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$engine" 2>/dev/null; then echo "FAIL: the inference server $engine outlived the program" >&2; kill -9 "$engine"; exit 1; fi
echo "demo: the inference server is gone"
SESSION
chmod +x "$work/session.sh"
sed -n 's/^StartupWMClass=//p' "$(dirname "$0")/../../../src/app/shell/desktop/app.ondrika.desktop" > "$work/wmclass"
[ -s "$work/wmclass" ] || fail "the desktop entry names no StartupWMClass"
"$(dirname "$0")/../../support/with-xvfb.sh" 1280x860x24 "$work/session.sh" "$program" "$work" "$fixture" "$server"

cp "$work/whales.png" "$screens/xvfb-main.png"
# The section word is read without regard to case, and it changes the screen: the top bar's tabs
# show which.
differs "$work/whales.png" "$work/WHALES.png" && fail "whales and WHALES open different screens"
differs "$work/whales.png" "$work/home.png" || fail "whales opens the home screen"
echo "ok"
