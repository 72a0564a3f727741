# Sourced by the scripts that run the real program against the fake world (tests/support/fake_world).
#   start_fake_world FAKE_WORLD WORK   starts it with its addresses in WORK/endpoints.json and its
#                                      output in WORK/world.{out,err}; returns once it is ready, 1
#                                      when it did not start. Its process id is in world_pid.
#   stop_fake_world                    ends it, if it runs.
world_pid=

start_fake_world() {
    "$1" --endpoints "$2/endpoints.json" > "$2/world.out" 2> "$2/world.err" &
    world_pid=$!
    for _ in $(seq 1 200); do
        [ -s "$2/world.out" ] && return 0
        sleep 0.05
    done
    return 1
}

stop_fake_world() {
    [ -n "$world_pid" ] || return 0
    kill "$world_pid" 2>/dev/null || true
    wait "$world_pid" 2>/dev/null || true
    world_pid=
}
