#!/usr/bin/env bash
# W6: 2.3^n+1 (k fixed, a general base), n from 100,000 to 500,000, sieved
# from 3 to p = 10^9.  Target: at most 26 s.
# Fixed-k runs use worker threads: one and two threads side by side.
BENCH_THREADS="${BENCH_THREADS:-1 2}"
source "$(dirname "$0")/../scripts/whole-run-bench.sh"
run_timed W6 "$(prime_count 1 1000000000)" \
    -w -wp=out.txt -t=16 -base=3 -k=2 -nmin=100000 -nmax=500000 -osp=1000000000
