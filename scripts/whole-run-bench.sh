#!/usr/bin/env bash
# Shared part of the whole-run benchmarks under bench/: runs the program in a
# scratch directory a few times and prints, for the median run, the wall and
# processor seconds, the primes per second (against both), the survivors and
# the peak memory.  The machine is shared, so processor seconds are the fairer
# figure; wall seconds are shown beside them.
#
#   CCRIBLER      the program (default: build/ccribler of this checkout)
#   BENCH_REPEAT  runs per benchmark (default 3)
#   BENCH_KEEP    a directory where the prepared start files are kept between
#                 invocations (default: a fresh scratch directory)
#   BENCH_THREADS the thread counts to run each benchmark with, side by side
#                 (default "1"; e.g. "1 2").  With threads, wall seconds are
#                 the figure; the speed-up against the first count is shown,
#                 and the files of every count must be identical.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CCRIBLER="$(realpath "${CCRIBLER:-$ROOT/build/ccribler}")"
BENCH_REPEAT="${BENCH_REPEAT:-3}"
BENCH_THREADS="${BENCH_THREADS:-1}"
WORK="$(mktemp -d /tmp/cribler-bench-XXXXXX)"
KEEP="${BENCH_KEEP:-$WORK}"
mkdir -p "$KEEP"
trap 'rm -rf "$WORK"' EXIT

if [[ ! -x "$CCRIBLER" ]]; then
    echo "no program at $CCRIBLER (build it, or set CCRIBLER)" >&2
    exit 1
fi

# Number of primes in (a, b]: exact for the range from 3 and the deep ones that
# the benchmarks use, otherwise the logarithmic integral (Simpson's rule), which
# is within a few parts in a million at these sizes.
prime_count() {
    local a=$1 b=$2
    case "$a:$b" in
        1:1000000000) echo 50847533 ;;  # pi(10^9) without the prime 2
        1000000000000000000:1000000001000000000) echo 24127085 ;;  # primesieve's count
        4000000000000000000:4000000001000000000) echo 23348975 ;;
        *) awk -v a="$a" -v b="$b" 'BEGIN {
               n = 20000; h = (b - a) / n; s = 1 / log(a) + 1 / log(b);
               for (i = 1; i < n; i++) s += (i % 2 ? 4 : 2) / log(a + i * h);
               printf "%.0f\n", s * h / 3 }' ;;
    esac
}

# run_timed NAME PRIMES ARGS...: runs the program BENCH_REPEAT times in $WORK
# (copying $WORK/start.txt to in.txt first when it exists) for every count of
# BENCH_THREADS, and reports.  RUN_SECONDS holds the median processor seconds
# of the first count after it.
run_timed() {
    local name=$1 primes=$2
    shift 2
    local first="" firstWall=""
    for threads in $BENCH_THREADS; do
        local results=()
        for ((i = 0; i < BENCH_REPEAT; i++)); do
            rm -f "$WORK"/out.txt "$WORK"/Cribler.ini
            [[ -f "$WORK/start.txt" ]] && cp "$WORK/start.txt" "$WORK/in.txt"
            (cd "$WORK" && /usr/bin/time -f "%e %U %M" -o time.txt "$CCRIBLER" "$@" -ot="$threads" > run.log)
            local survivors=$(($(wc -l < "$WORK/out.txt") - 1))
            results+=("$(cat "$WORK/time.txt") $survivors")
        done
        local label="$name"
        [[ "$BENCH_THREADS" != "1" ]] && label="$name, $threads thread(s)"
        local line
        line=$(printf '%s\n' "${results[@]}" | sort -n -k2 | awk -v name="$label" -v primes="$primes" \
            -v count="$BENCH_REPEAT" 'NR == int((count + 1) / 2) {
                printf "%s: %.2f s processor (%.1f M primes/s), %.2f s wall (%.1f M primes/s), %d survivors, %.0f MB, median of %d\n",
                    name, $2, primes / $2 / 1e6, $1, primes / $1 / 1e6, $4, $3 / 1024, count }')
        local wall
        wall=$(printf '%s\n' "${results[@]}" | sort -n -k1 | awk -v count="$BENCH_REPEAT" 'NR == int((count + 1) / 2) { print $1 }')
        if [[ -z "$first" ]]; then
            RUN_SECONDS=$(printf '%s\n' "${results[@]}" | sort -n -k2 | awk -v count="$BENCH_REPEAT" \
                'NR == int((count + 1) / 2) { print $2 }')
            first="$WORK/first-out.txt"
            cp "$WORK/out.txt" "$first"
            firstWall=$wall
            echo "$line"
        else
            local same="identical file"
            cmp -s "$first" "$WORK/out.txt" || same="FILE DIFFERS from the first count's"
            echo "$line; wall speed-up $(awk -v a="$firstWall" -v b="$wall" 'BEGIN { printf "%.2f", a / b }')x, $same"
        fi
    done
}

# prepare_start NAME HEADER ARGS...: the start file of a continued benchmark:
# a new sieve made with ARGS (not timed, kept in $KEEP), its header replaced
# by HEADER.  Benchmarks that continue the same survivors from different
# depths share the kept file: the header is set again at every copy.
prepare_start() {
    local name=$1 header=$2
    shift 2
    local kept="$KEEP/$name-start.txt"
    if [[ ! -f "$kept" ]]; then
        (cd "$WORK" && "$CCRIBLER" "$@" -wp=prepared.txt > prepare.log)
        sed "1s/.*/$header/" "$WORK/prepared.txt" > "$kept"
    fi
    sed "1s/.*/$header/" "$kept" > "$WORK/start.txt"
}

# run_deep NAME FROM SPAN START HEADER_TAIL ARGS...: the kept start file START
# (made with ARGS as prepare_start makes it) under the header FROM:HEADER_TAIL,
# continued over SPAN and timed (at normal priority: on a busy machine the
# lowest starves).
run_deep() {
    local name=$1 from=$2 span=$3 start=$4 tail=$5
    shift 5
    prepare_start "$start" "1000000000000:$tail" "$@"
    sed -i "1s/.*/$from:$tail/" "$WORK/start.txt"
    local to=$((from + span))
    run_timed "$name" "$(prime_count "$from" "$to")" -ci=in.txt -cp=out.txt -osp="$to" -own
}

# primesieve_ratios NAME FROM SPAN: primesieve over the primes of (FROM,
# FROM + SPAN] on one thread beside the last run_timed: its count (the
# primesieve command, median processor seconds of BENCH_REPEAT runs) and its
# iterator (bench_prime_source, built with -DCRIBLER_BENCH=ON, when there),
# and the ratio of the program's processor time to each.
primesieve_ratios() {
    local name=$1 from=$2 span=$3
    if command -v primesieve > /dev/null; then
        local times=()
        for ((i = 0; i < BENCH_REPEAT; i++)); do
            /usr/bin/time -f "%U" -o "$WORK/ps.txt" primesieve "$from" -d "$span" -t1 -q > /dev/null
            times+=("$(cat "$WORK/ps.txt")")
        done
        local count
        count=$(printf '%s\n' "${times[@]}" | sort -n | awk -v n="$BENCH_REPEAT" 'NR == int((n + 1) / 2)')
        echo "$name: primesieve's count $count s processor; the run takes $(awk -v a="$RUN_SECONDS" -v b="$count" 'BEGIN { printf "%.2f", a / b }')x its time"
    else
        echo "$name: no primesieve command to compare with" >&2
    fi
    local iterator="${BENCH_PRIME_SOURCE:-$ROOT/build/bench/bench_prime_source}"
    if [[ -x "$iterator" ]]; then
        local seconds
        seconds=$("$iterator" --benchmark_filter="^PrimesieveIterator/$from/$span/" --benchmark_format=csv \
            --benchmark_repetitions="$BENCH_REPEAT" --benchmark_report_aggregates_only=true 2> /dev/null |
            awk -F, '/_median"?,/ { print $4 / 1000 }')
        if [[ -n "$seconds" ]]; then
            echo "$name: primesieve's iterator $seconds s processor; the run takes $(awk -v a="$RUN_SECONDS" -v b="$seconds" 'BEGIN { printf "%.2f", a / b }')x its time"
        else
            echo "$name: $iterator has no PrimesieveIterator/$from/$span (built without primesieve?)" >&2
        fi
    else
        echo "$name: no $iterator (configure with -DCRIBLER_BENCH=ON) for primesieve's iterator" >&2
    fi
}
