#!/usr/bin/env bash
# W7: k.3^40000+1, even k from 2 to 2*10^7, from 3 to p = 10^9; then W7b,
# the same family continued from 10^12 over the next 2*10^9.  Targets (one
# thread): W7 at most 0.9 s, W7b at least 70 M primes/s.
source "$(dirname "$0")/../scripts/whole-run-bench.sh"
run_timed W7 "$(prime_count 1 1000000000)" \
    -w -wp=out.txt -t=0 -base=3 -n=40000 -kmin=2 -kmax=20000000 -osp=1000000000
prepare_start W7 "1000000000000:P:1:3:1" \
    -w -t=0 -base=3 -n=40000 -kmin=2 -kmax=20000000 -osp=1000000000
run_timed W7b "$(prime_count 1000000000000 1002000000000)" \
    -ci=in.txt -cp=out.txt -osp=1002000000000
