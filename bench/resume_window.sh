#!/bin/sh
# How long a resumed 30-day game takes to reach its last recorded key in
# the window (on an Xvfb of its own): the recording, made headless, ends at
# a person's turn on the last day; --resume plays it again, and the two
# keys typed after it (Esc, Y) quit at once. The wall time of the whole
# run, from the start of the program to its end, best and median of 5,
# beside a run that opens the window and quits on the start screen.
# Target: under 0.5 s.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${KAVOTIA_BIN:-$here/build-bench/kavotia}
data=${KAVOTIA_DATA_DIR:-$(dirname "$bin")/data}
runs=${RUNS:-5}

[ -x "$bin" ] || { echo "resume_window: no game at $bin" >&2; exit 1; }

. "$here/bench/x_server.sh"
start_x_server resume_window
cp "$data/kavotia.dat" "$data/kavotia.cg2" "$work/"
cd "$work"

# Two persons who rest every day, six computer candidates announcing their
# actions, the Wait at 1: the start, the set-up, a key for the survey after
# day 15, the persons' turns of days 1 to 29, and on day 30 the first
# person's marker moved once: after that last key the game waits for the
# next at once, with no pause between.
rest='<Right><Down><Enter>'
day="$rest$rest"
keys='<Enter><Space><Down><Space><Enter>'
d=1
while [ $d -le 29 ]; do
    keys="$keys$day"
    [ $d -eq 15 ] && keys="${keys}x"
    d=$((d + 1))
done
keys="$keys<Right>"
status=0
"$bin" --display=none --seed=5 -d30 -w1 -s "--keys=$keys" --record=game.rec 2>/dev/null || status=$?
[ $status -eq 3 ] || { echo "resume_window: the recording did not stop on day 30 ($status)" >&2; exit 1; }
recorded=$(sed '1,/^keys$/d' game.rec | grep -v '^<data ' | tr -d '\n' | grep -o '<[^>]*>\|[^<]' | wc -l)

now_ms() { date +%s%3N; }

# time_run ARGS...: the wall time of one run in milliseconds; it must end
# with status 1 (the quit).
time_run() {
    start=$(now_ms)
    status=0
    "$bin" --display=window "$@" >/dev/null 2>"$work/err" || status=$?
    end=$(now_ms)
    [ $status -eq 1 ] || { echo "resume_window: the run ended with $status: $(cat "$work/err")" >&2; exit 1; }
    echo $((end - start))
}

# best_and_median LABEL COMMAND...: runs it $runs times.
best_and_median() {
    label=$1
    shift
    times=""
    i=0
    while [ $i -lt "$runs" ]; do
        times="$times $("$@")"
        i=$((i + 1))
    done
    echo "$times" | tr ' ' '\n' | grep . | sort -n | awk -v label="$label" '
        { t[NR] = $1 }
        END { printf "window, %-52s best %4d ms, median %4d ms\n", label ":", t[1], t[int((NR + 1) / 2)] }'
    best=$(echo "$times" | tr ' ' '\n' | grep . | sort -n | head -n 1)
}

resumed() {
    cp game.rec again.rec
    time_run --resume=again.rec '--keys=<Esc>y'
}

best_and_median "open the window, Esc on the start screen" time_run --no-save --seed=5 '--keys=<Esc>'
best_and_median "resume 30 days ($recorded keys), then Esc Y" resumed
if [ "$best" -ge 500 ]; then
    echo "resume_window: over the 0.5 s target" >&2
    exit 1
fi
