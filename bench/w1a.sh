#!/usr/bin/env bash
# W1a: k.2^66666+1, k from 1 to 10^7, sieved from 3 to p = 10^9.
source "$(dirname "$0")/../scripts/whole-run-bench.sh"
run_timed W1a "$(prime_count 1 1000000000)" \
    -w -wp=out.txt -t=0 -base=2 -n=66666 -kmin=1 -kmax=10000000 -osp=1000000000
