#!/usr/bin/env bash
# W4c and W4d: the survivors of W4 (3.2^n-1, n from 100,000 to 1,000,000)
# continued over 10^8 from 10^17 (W4c) and from 10^18 (W4d): the deep primes,
# beyond the 52-bit lanes, where placing the generator is a share of the cost.
# Target: W4c at most 2.8 s.  Fixed-k runs use worker threads: one and two
# threads side by side.
BENCH_THREADS="${BENCH_THREADS:-1 2}"
source "$(dirname "$0")/../scripts/whole-run-bench.sh"
run_deep W4c 100000000000000000 100000000 W4 "M:1:2:258" \
    -w -t=17 -base=2 -k=3 -nmin=100000 -nmax=1000000 -osp=1000000000
run_deep W4d 1000000000000000000 100000000 W4 "M:1:2:258" \
    -w -t=17 -base=2 -k=3 -nmin=100000 -nmax=1000000 -osp=1000000000
