#!/bin/sh
# The game's CPU on the terminal while it waits, in a tmux pane of 80x25:
# at a key wait (the start screen), and during the message pauses of a
# campaign the computer plays by itself (-w3 -s), 10 seconds each. Prints
# the CPU time as a percentage of one core; the target is under 1 %.
#
#   bench/idle_cpu_terminal.sh            (the game in build/, its data in build/data)
#   KAVOTIA_BIN=... KAVOTIA_DATA_DIR=... bench/idle_cpu_terminal.sh
set -eu

here=$(cd "$(dirname "$0")" && pwd)
BIN=${KAVOTIA_BIN:-$here/../build/kavotia}
DATA=${KAVOTIA_DATA_DIR:-$(dirname "$BIN")/data}
SPAN=${SPAN:-10}
TARGET=${TARGET:-1}

if ! command -v tmux >/dev/null 2>&1; then
    echo "idle_cpu_terminal: tmux is needed" >&2
    exit 1
fi
if [ ! -x "$BIN" ] || [ ! -f "$DATA/kavotia.dat" ]; then
    echo "idle_cpu_terminal: no game at $BIN with its data in $DATA" >&2
    exit 1
fi

socket=kavotia-bench-$$
tm() { tmux -u -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true' EXIT INT TERM
hz=$(getconf CLK_TCK)

# The CPU time of a process in seconds: from /proc/PID/schedstat to the
# nanosecond where the kernel keeps it, else utime + stime of /proc/PID/stat.
cpu_seconds() {
    if [ -r "/proc/$1/schedstat" ]; then
        awk '{ printf "%.9f\n", $1 / 1e9 }' "/proc/$1/schedstat"
    else
        sed 's/^.*) //' "/proc/$1/stat" | awk -v hz="$hz" '{ printf "%.9f\n", ($12 + $13) / hz }'
    fi
}

now() { date +%s.%N; }

failed=0

# measure LABEL "GAME ARGS" KEY...
measure() {
    label=$1 args=$2
    shift 2
    tm kill-server 2>/dev/null || true
    tm new-session -d -s bench -x 80 -y 25 \
        "cd '$DATA' && exec env LANG=C.UTF-8 '$BIN' --display=terminal --no-save --seed=1 $args"
    pid=$(tm display-message -p -t bench '#{pane_pid}')
    sleep 1
    for key in "$@"; do tm send-keys -t bench "$key"; done
    sleep 1
    c0=$(cpu_seconds "$pid") t0=$(now)
    sleep "$SPAN"
    if [ ! -r "/proc/$pid/stat" ]; then
        echo "$label: the game ended before the measurement did" >&2
        failed=1
        return
    fi
    c1=$(cpu_seconds "$pid") t1=$(now)
    awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v label="$label" -v target="$TARGET" '
        BEGIN {
            pct = (c1 - c0) / (t1 - t0) * 100
            printf "%-46s %7.3f %% of one core over %.1f s%s\n", label, pct, t1 - t0,
                   pct < target ? "" : "  (over the target)"
            exit pct < target ? 0 : 1
        }' || failed=1
    tm kill-server 2>/dev/null || true
}

measure "terminal, waiting for a key (start screen)" ""
measure "terminal, message pauses (-w3 -s, computer)" "-w3 -s -d60" Enter Enter
exit $failed
