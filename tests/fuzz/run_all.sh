#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) on a copy of its committed
# corpus for FUZZ_SECONDS seconds each, one after another, and fails when
# one of them finds a crash, a leak, undefined behaviour, a broken rule or an
# input that runs too long. Prints each target's executions per second and
# total.
#
#   tests/fuzz/run_all.sh BUILD_DIR [TARGET...]
#
# FUZZ_SECONDS  seconds per target (15)
# FUZZ_PARALLEL 1: run the targets at the same time instead
# FUZZ_KEEP     a folder to leave each target's grown corpus in (DIR/TARGET)
set -u

build=${1:?usage: run_all.sh BUILD_DIR [TARGET...]}
shift
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd) || exit 2
seconds=${FUZZ_SECONDS:-15}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(roster picture key_script game message)

work=$(mktemp -d "${TMPDIR:-/tmp}/kavotia-fuzz-run.XXXXXX")
# UBSan stops at the first finding, as ASan does; both report with a stack.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}

run_one() {
    local name=$1 bin="$build/tests/fuzz/fuzz_$1" dir="$work/$1"
    mkdir -p "$dir/corpus" "$dir/found"
    if [ ! -x "$bin" ]; then
        echo "no fuzz target $bin" >"$dir/log"
        return 1
    fi
    cp "$here/corpus/$name"/* "$dir/corpus/" 2>/dev/null
    local extra=()
    # The game says "no more keys" on standard error at the end of most runs.
    [ "$name" = game ] && extra=(-close_fd_mask=3)
    (cd "$dir/found" && "$bin" "$dir/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/found/" "${extra[@]}" </dev/null >"$dir/log" 2>&1)
}

report() {
    local name=$1 status=$2 dir="$work/$1"
    local execs rate
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -1)
    printf '%-11s %10s executions %8s/s  %s\n' "$name" "${execs:-?}" "${rate:-?}" \
        "$([ "$status" -eq 0 ] && echo ok || echo "FAILED (status $status)")"
    total=$((total + ${execs:-0}))
    if [ "$status" -ne 0 ]; then
        failed=1
        echo "---- $name: the end of its log ($dir/log)"
        grep -v '^#[0-9]' "$dir/log" | tail -60
        echo "---- inputs that show it: $(ls "$dir/found" 2>/dev/null | sed "s|^|$dir/found/|" | tr '\n' ' ')"
    fi
    if [ -n "${FUZZ_KEEP:-}" ]; then
        mkdir -p "$FUZZ_KEEP/$name"
        cp "$dir/corpus"/* "$FUZZ_KEEP/$name/" 2>/dev/null
    fi
}

echo "fuzzing ${targets[*]} for ${seconds} s each (work in $work)"
total=0
failed=0
start=$(date +%s)
if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
    declare -A pids
    for t in "${targets[@]}"; do
        run_one "$t" &
        pids[$t]=$!
    done
    for t in "${targets[@]}"; do
        wait "${pids[$t]}"
        report "$t" $?
    done
else
    for t in "${targets[@]}"; do
        run_one "$t"
        report "$t" $?
    done
fi
echo "total: $total executions in $(($(date +%s) - start)) s"

if [ "$failed" -ne 0 ]; then
    echo "fuzzing found a fault; the work folder $work is kept"
    exit 1
fi
rm -rf "$work"
