# Sourced by the window benchmarks (not run by itself): an Xvfb of their
# own on a display number it picks, DISPLAY set to it, the games' saves
# kept in the work folder $work, and a cleanup on exit that ends the game
# ($game), the server and removes $work.
# start_x_server NAME: NAME is the benchmark, for its messages.
start_x_server() {
    command -v Xvfb >/dev/null || { echo "$1: Xvfb is not installed" >&2; exit 1; }
    work=$(mktemp -d)
    XDG_STATE_HOME=$work/state
    export XDG_STATE_HOME
    xvfb=""
    game=""
    trap cleanup_x_server EXIT INT TERM
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    i=0
    while [ ! -s "$work/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    [ -s "$work/display" ] || { echo "$1: Xvfb did not start" >&2; exit 1; }
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
}

cleanup_x_server() {
    [ -n "$game" ] && kill "$game" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
