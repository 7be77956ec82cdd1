#!/bin/sh
# kavotia-server under load on 127.0.0.1 (bench/online_load.cpp): the
# target, 1000 live games at one key a second each with two seats and two
# watchers (p99 from a key sent to the last page under 50 ms, on one core);
# then 200 games of whole campaigns as fast as the server takes their keys;
# then long games (logs of 20 000 keys, five pages each) as fast as they are
# taken, the server's CPU a key told by the log's length, and the same load
# only relayed (the baseline: keys neither judged nor played), of which the
# server reaches at least 70 %.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${KAVOTIA_BIN:-$here/build-bench/kavotia}
build=$(dirname "$bin")
data=${KAVOTIA_DATA_DIR:-$build/data}
load=$build/bench/online_load
server=$build/kavotia-server
for f in "$load" "$server"; do
    [ -x "$f" ] || { echo "online_load: no $f (make bench builds it)" >&2; exit 1; }
done
"$load" "$server" "$data" --games="${ONLINE_GAMES:-1000}" --watchers=2 --days="${ONLINE_DAYS:-10}" --rate=1
"$load" "$server" "$data" --games=200 --watchers=2 --days=10 --rate=0
"$load" "$server" "$data" --games="${ONLINE_LONG_GAMES:-20}" --watchers=2 --walk=20000 --rate=0 --baseline
