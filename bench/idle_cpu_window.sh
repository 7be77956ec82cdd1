#!/bin/sh
# The game's CPU while it waits, in the window (on an Xvfb of its own):
# at a key wait, at a key wait with the blinking cursor, and during the
# message pauses of a campaign that plays itself (-w3). Each over 10 s, from
# the process's utime + stime in /proc/PID/stat, as % of one core.
# Target: under 1 % at the key wait and during the pauses.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${KAVOTIA_BIN:-$here/build-bench/kavotia}
data=${KAVOTIA_DATA_DIR:-$(dirname "$bin")/data}
seconds=${SECONDS_PER_CASE:-10}

[ -x "$bin" ] || { echo "idle_cpu_window: no game at $bin" >&2; exit 1; }

. "$here/bench/x_server.sh"
start_x_server idle_cpu_window

cp "$data/kavotia.dat" "$data/kavotia.cg2" "$work/"
tck=$(getconf CLK_TCK)
over=0

cpu_ticks() {
    # utime and stime, fields 14 and 15 (after the name in parentheses).
    sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}

# measure WHAT SETTLE TARGET ARGS...: runs the game, lets it settle, and
# reports its CPU over the next $seconds seconds.
measure() {
    what=$1 settle=$2 target=$3
    shift 3
    (cd "$work" && exec "$bin" --display=window --seed=1 "$@" >/dev/null 2>&1) &
    game=$!
    sleep "$settle"
    if ! kill -0 "$game" 2>/dev/null; then
        echo "idle_cpu_window: the game ended early ($what)" >&2
        exit 1
    fi
    before=$(cpu_ticks "$game")
    sleep "$seconds"
    after=$(cpu_ticks "$game")
    kill "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
    game=""
    percent=$(awk -v d=$((after - before)) -v t="$tck" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / t / s }')
    verdict=""
    if [ "$target" = yes ]; then
        if awk -v p="$percent" 'BEGIN { exit !(p >= 1) }'; then
            verdict=" (over the 1 % target)"
            over=1
        fi
    fi
    printf 'window, %-50s %6s %% of one core%s\n' "$what:" "$percent" "$verdict"
}

measure "key wait (the start screen)" 2 yes
measure "key wait with the blinking cursor (a typed line)" 2 no '--keys=<Down><Down><Space>'
# Enter twice: the set-up screen with every candidate the computer's; the
# campaign then plays itself, announcing every action and pausing -w3
# (16 ticks) after each. The roster loads first, with its own waits.
measure "message pauses (-w3 -s)" 4 yes -w3 -s '--keys=<Enter><Enter>'

exit $over
