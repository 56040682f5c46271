#!/usr/bin/env bash
# W4: 3.2^n-1 (k fixed), n from 100,000 to 1,000,000, sieved from 3 to p = 10^9.
# Target: at most 27 s.
# Fixed-k runs use worker threads: one and two threads side by side.
BENCH_THREADS="${BENCH_THREADS:-1 2}"
source "$(dirname "$0")/../scripts/whole-run-bench.sh"
run_timed W4 "$(prime_count 1 1000000000)" \
    -w -wp=out.txt -t=17 -base=2 -k=3 -nmin=100000 -nmax=1000000 -osp=1000000000
