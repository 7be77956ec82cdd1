#!/bin/sh
# kavotia-server under load on 127.0.0.1 (bench/online_load.cpp): the
# target, 1000 live games at one key a second each with two seats and two
# watchers (p99 from a key sent to the last page under 50 ms, on one core),
# and then 200 games as fast as the server takes their keys.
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
