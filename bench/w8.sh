#!/usr/bin/env bash
# W8: k.10^20000-1, k from 1 to 10^7, from 3 to p = 10^9.  Target (one
# thread): at most 0.85 s.
source "$(dirname "$0")/../scripts/whole-run-bench.sh"
run_timed W8 "$(prime_count 1 1000000000)" \
    -w -wp=out.txt -t=1 -base=10 -n=20000 -kmin=1 -kmax=10000000 -osp=1000000000
