# Sourced by the benchmarks of the real program: starts the fake world of every outside service
# from the test build "$build" and lays a copy of the "busy" sample data folder in a new folder
# "$work" (endpoints in "$work/endpoints.json", documents in "$work/data"); both go at exit.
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
