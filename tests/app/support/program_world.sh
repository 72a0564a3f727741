# Sourced by the tests that run the real program against the fake world. It gives them `work`, a
# folder removed on exit together with the world, `fail`, and `start_world FAKE_WORLD`, which
# starts the world with its service address file at $work/endpoints.json and returns once the
# world is ready (it prints its line then).
work=$(mktemp -d)
world_pid=
cleanup() {
    [ -n "$world_pid" ] && kill "$world_pid" 2>/dev/null && wait "$world_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start_world() {
    "$1" --endpoints "$work/endpoints.json" > "$work/world.out" 2> "$work/world.err" &
    world_pid=$!
    for _ in $(seq 1 200); do [ -s "$work/world.out" ] && break; sleep 0.05; done
    [ -s "$work/world.out" ] || fail "the fake world did not start: $(cat "$work/world.err")"
}
