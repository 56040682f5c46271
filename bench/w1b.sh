#!/usr/bin/env bash
# W1b: k.2^66666+1, k from 1 to 10^7, continued from a file sieved to 10^12
# (the survivors of W1a under the header 1000000000000) over the next 10^10.
source "$(dirname "$0")/../scripts/whole-run-bench.sh"
prepare_start W1 "1000000000000:P:1:2:1" \
    -w -t=0 -base=2 -n=66666 -kmin=1 -kmax=10000000 -osp=1000000000
run_timed W1b "$(prime_count 1000000000000 1010000000000)" \
    -ci=in.txt -cp=out.txt -osp=1010000000000
