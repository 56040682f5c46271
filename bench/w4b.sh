#!/usr/bin/env bash
# W4b: 3.2^n-1, n from 100,000 to 1,000,000, continued from a file sieved to
# 10^12 (the survivors of W4 under the header 1000000000000) over the next
# 5*10^8.  Target: at least 1.8 M primes/s.
# Fixed-k runs use worker threads: one and two threads side by side.
BENCH_THREADS="${BENCH_THREADS:-1 2}"
source "$(dirname "$0")/../scripts/whole-run-bench.sh"
prepare_start W4 "1000000000000:M:1:2:258" \
    -w -t=17 -base=2 -k=3 -nmin=100000 -nmax=1000000 -osp=1000000000
run_timed W4b "$(prime_count 1000000000000 1000500000000)" \
    -ci=in.txt -cp=out.txt -osp=1000500000000
