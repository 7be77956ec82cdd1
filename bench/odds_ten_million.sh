#!/bin/sh
# kavotia-odds over ten million seeds of the default roster with the CSV of
# every campaign: the time it takes, and the largest resident set of its
# processes (the CSV is written as the campaigns come, never held whole).
# Before: 248 s and 3.6 GB on 15 cores; now 532 s and 44 MB on 6 jobs of a
# busy 15-core machine. The target is under 100 MB.
#
#   bench/odds_ten_million.sh            (the game in build/, its data in build/data)
#   KAVOTIA_BIN=... KAVOTIA_DATA_DIR=... SEEDS=0-999999 JOBS=6 bench/odds_ten_million.sh
set -eu

here=$(cd "$(dirname "$0")" && pwd)
BIN=${KAVOTIA_BIN:-$here/../build/kavotia}
DATA=${KAVOTIA_DATA_DIR:-$(dirname "$BIN")/data}
ODDS=$(dirname "$BIN")/kavotia-odds
SEEDS=${SEEDS:-0-9999999}
JOBS=${JOBS:-$(nproc)}
TARGET_MB=${TARGET_MB:-100}

if [ ! -x "$ODDS" ] || [ ! -f "$DATA/kavotia.dat" ]; then
    echo "odds_ten_million: no kavotia-odds at $ODDS with the game's data in $DATA" >&2
    exit 1
fi
if [ ! -x /usr/bin/time ]; then
    echo "odds_ten_million: GNU time (/usr/bin/time) is needed" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cp "$DATA/kavotia.dat" "$DATA/kavotia.cg2" "$work/"
(cd "$work" && /usr/bin/time -f '%e %M' -o time.txt "$ODDS" "--seeds=$SEEDS" "--jobs=$JOBS" --csv=odds.csv >table.txt)
read -r seconds kb <"$work/time.txt"
rows=$(($(wc -l <"$work/odds.csv") - 1))
csv_mb=$(($(wc -c <"$work/odds.csv") / 1048576))
mb=$((kb / 1024))
printf '%-52s %-40s %s\n' "kavotia-odds --seeds=$SEEDS --csv ($JOBS jobs)" "$seconds s, $rows rows, $csv_mb MB of CSV" ""
printf '%-52s %-40s %s\n' "  the largest resident set of its processes" "$mb MB" "under $TARGET_MB MB"
[ "$mb" -lt "$TARGET_MB" ] || { echo "odds_ten_million: $mb MB is over the target" >&2; exit 1; }
