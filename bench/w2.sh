#!/usr/bin/env bash
# W2: twins k.2^100000+-1, k from 1 to 10^8, from 3 to p = 10^9; then W2b,
# the same family continued from 10^12 over the next 10^10.
source "$(dirname "$0")/../scripts/whole-run-bench.sh"
run_timed W2 "$(prime_count 1 1000000000)" \
    -w -wp=out.txt -t=2 -base=2 -n=100000 -kmin=1 -kmax=100000000 -osp=1000000000
prepare_start W2 "1000000000000:T:1:2:3" \
    -w -t=2 -base=2 -n=100000 -kmin=1 -kmax=100000000 -osp=1000000000
run_timed W2b "$(prime_count 1000000000000 1010000000000)" \
    -ci=in.txt -cp=out.txt -osp=1010000000000
