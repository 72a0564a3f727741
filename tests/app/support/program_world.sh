# Sourced by the tests that run the real program against the fake world. It gives them `work`, a
# folder removed on exit together with the world, `fail`, and `start_world FAKE_WORLD`, which
# starts the world with its service address file at $work/endpoints.json and returns once the
# world is ready (it prints its line then).
. "$(dirname "${BASH_SOURCE[0]}")/../../support/fake-world.sh"
work=$(mktemp -d)
cleanup() {
    stop_fake_world
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start_world() {
    start_fake_world "$1" "$work" || fail "the fake world did not start: $(cat "$work/world.err")"
}
