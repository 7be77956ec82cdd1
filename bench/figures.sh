#!/bin/sh
# The figures that say how cheap a campaign is, side by side: a 30-day
# campaign of the eight computer candidates in this process (with and
# without the screen log), the same as a whole headless process (with and
# without the screen log or the frame log), the window's start to its
# title under an Xvfb of its own, and kavotia-odds over the 256 seeds and
# over 100 000 on every core. Each against its target; nothing is kept
# from one run of this script to the next.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${KAVOTIA_BUILD:-$here/build-bench}
bin=${KAVOTIA_BIN:-$build/kavotia}
odds=$(dirname "$bin")/kavotia-odds
data=${KAVOTIA_DATA_DIR:-$(dirname "$bin")/data}
runs=${PROCESS_RUNS:-200}

for f in "$bin" "$odds" "$build/bench/kavotia_bench"; do
    [ -x "$f" ] || { echo "figures: no $f (make bench builds it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
cp "$data/kavotia.dat" "$data/kavotia.cg2" "$work/"

now_ns() { date +%s%N; }

# The in-process campaign, with and without the screen log, and with the
# frame log (milliseconds).
"$build/bench/kavotia_bench" --benchmark_format=csv --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_filter=-BM_LiveSessionMemory 2>/dev/null >"$work/bench.csv"
# The memory's counters in a table of their own (a CSV's runs all have the
# same columns).
"$build/bench/kavotia_bench" --benchmark_format=csv --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_filter=BM_LiveSessionMemory 2>/dev/null >"$work/memory.csv"
median() { awk -F, -v name="\"$1_median\"" '$1 == name { print $3 }' "$work/bench.csv"; }
in_process=$(median BM_ThirtyDayCampaign)
in_process_log=$(median BM_ThirtyDayCampaignScreenLog)
in_process_discarded=$(median BM_ThirtyDayCampaignScreenLogDiscarded)
in_process_frames=$(median BM_ThirtyDayCampaignFrameLogDiscarded)
# A key into a game of 100, 5 000 and 20 000 keys: live (the game waiting
# at its key read in a session's thread) and replayed from the start
# (microseconds); what a live session holds (bytes).
live100=$(median BM_LiveSessionKey/100/iterations:4000)
live5k=$(median BM_LiveSessionKey/5000/iterations:4000)
live20k=$(median BM_LiveSessionKey/20000/iterations:4000)
live20k_woken=$(median BM_LiveSessionKeyWoken/20000/iterations:1000)
replay100=$(median BM_ReplayedKey/100)
replay5k=$(median BM_ReplayedKey/5000)
replay20k=$(median BM_ReplayedKey/20000)
counter() {
    awk -F, -v name="\"BM_LiveSessionMemory/iterations:1_median\"" -v column="$1" '
        NR == 1 || $1 == "name" { for (i = 1; i <= NF; i++) if ($i == column || $i == "\"" column "\"") at = i }
        $1 == name && at { printf "%.0f", $at }' "$work/memory.csv"
}
session_resident=$(counter resident_bytes)
session_state=$(counter state_bytes)
session_stack=$(counter stack_bytes)

# The same campaign as a whole process, run after run (milliseconds each).
# The shell starts each run straight from the game's folder, so that the
# figure holds one fork and exec of the game and no subshell of its own.
# The screen log either as a new file each run (as a player keeps one log a
# game) or as one file written over run after run, where the file system
# first has to give back the blocks of the log before; and the frame log,
# a new file each run.
process_ms() {
    log=$1
    here_before=$(pwd)
    cd "$work"
    mkdir -p logs
    start=$(now_ns)
    i=0
    while [ $i -lt "$runs" ]; do
        case $log in
        none) "$bin" --display=none --seed=$((i % 256)) -d30 '--keys=<Enter><Enter>abc' >/dev/null ;;
        new) "$bin" --display=none --seed=$((i % 256)) -d30 '--keys=<Enter><Enter>abc' "--screen-log=logs/screen-$i.log" >/dev/null ;;
        over) "$bin" --display=none --seed=$((i % 256)) -d30 '--keys=<Enter><Enter>abc' --screen-log=screen.log >/dev/null ;;
        frames) "$bin" --display=none --seed=$((i % 256)) -d30 '--keys=<Enter><Enter>abc' "--frame-log=logs/frames-$i.log" >/dev/null ;;
        esac
        i=$((i + 1))
    done
    end=$(now_ns)
    rm -rf logs screen.log
    cd "$here_before"
    echo "$start $end $runs" | awk '{ printf "%.2f", ($2 - $1) / 1e6 / $3 }'
}
process=$(process_ms none)
process_log=$(process_ms new)
process_log_over=$(process_ms over)
process_frames=$(process_ms frames)

# kavotia-odds on every core: seconds for the 256, campaigns a second for 100 000.
odds_s() {
    start=$(now_ns)
    (cd "$work" && "$odds" "$@" >/dev/null)
    echo "$start $(now_ns)" | awk '{ printf "%.3f", ($2 - $1) / 1e9 }'
}
odds256=$(odds_s)
odds100k=$(odds_s --seeds=0-99999)
rate=$(echo "$odds100k" | awk '{ printf "%.0f", 100000 / $1 }')

# The window's start to its title, on an Xvfb of its own.
title="(no Xvfb)"
if command -v Xvfb >/dev/null && [ -x "$build/bench/start_to_title" ]; then
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    i=0
    while [ ! -s "$work/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    if [ -s "$work/display" ]; then
        set -- $(DISPLAY=:$(head -n 1 "$work/display") "$build/bench/start_to_title" "$bin" "$work" 10)
        title="$1 ms (slowest $2 ms; all black first in $3 of $4)"
    fi
fi

ratio() { echo "$1 $2" | awk '{ printf "%.1fx", $1 / $2 }'; }
printf '%-52s %-40s %s\n' "figure (this machine, $(nproc) cores)" "measured" "target"
printf '%-52s %-40s %s\n' "30-day campaign in-process (before: 2.46 ms)" "$in_process ms" "0.3 ms"
printf '%-52s %-40s %s\n' "  the same with --screen-log (one file written over)" "$in_process_log ms ($(ratio "$in_process_log" "$in_process"))" ""
printf '%-52s %-40s %s\n' "  the same, the screen log to /dev/null" "$in_process_discarded ms ($(ratio "$in_process_discarded" "$in_process"))" ""
printf '%-52s %-40s %s\n' "  the same, the frame log to /dev/null" "$in_process_frames ms ($(ratio "$in_process_frames" "$in_process"))" ""
printf '%-52s %-40s %s\n' "a key into a live game of 100 keys" "$live100 us (replayed: $replay100 us)" ""
printf '%-52s %-40s %s\n' "  of 5 000 keys" "$live5k us (replayed: $replay5k us)" ""
printf '%-52s %-40s %s\n' "  of 20 000 keys" "$live20k us (replayed: $replay20k us)" "20 us"
printf '%-52s %-40s %s\n' "  of 20 000 keys, its thread asleep when the key comes" "$live20k_woken us" "20 us"
printf '%-52s %-40s %s\n' "a live game's memory: resident, state, stack" "$session_resident B, $session_state B, $session_stack B reserved" ""
printf '%-52s %-40s %s\n' "30-day campaign as a headless process" "$process ms" "2 ms"
printf '%-52s %-40s %s\n' "  the same with --screen-log (a new file a run)" "$process_log ms ($(ratio "$process_log" "$process"))" "at most 2x"
printf '%-52s %-40s %s\n' "  the same with --screen-log (one file written over)" "$process_log_over ms ($(ratio "$process_log_over" "$process"))" ""
printf '%-52s %-40s %s\n' "  the same with --frame-log (a new file a run)" "$process_frames ms ($(ratio "$process_frames" "$process"))" "at most 2x"
printf '%-52s %-40s %s\n' "window: start to title (Xvfb)" "$title" "25 ms"
printf '%-52s %-40s %s\n' "kavotia-odds, the 256 seeds" "$odds256 s" "under 0.1 s"
printf '%-52s %-40s %s\n' "kavotia-odds, 100 000 seeds" "$odds100k s ($rate campaigns/s)" "20 000 campaigns/s"
