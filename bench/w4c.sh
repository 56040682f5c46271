#!/usr/bin/env bash
# W4c and W4d: the survivors of W4 (3.2^n-1, n from 100,000 to 1,000,000)
# continued over 2*10^7 from 10^17 (W4c) and from 10^18 (W4d): short deep
# runs of the fixed-k engine, where placing the generator is much of the cost.
source "$(dirname "$0")/../scripts/whole-run-bench.sh"
run_deep W4c 100000000000000000 20000000 W4 "M:1:2:258" \
    -w -t=17 -base=2 -k=3 -nmin=100000 -nmax=1000000 -osp=1000000000
run_deep W4d 1000000000000000000 20000000 W4 "M:1:2:258" \
    -w -t=17 -base=2 -k=3 -nmin=100000 -nmax=1000000 -osp=1000000000
