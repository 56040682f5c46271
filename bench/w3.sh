#!/usr/bin/env bash
# W3: Sophie Germain k.2^100000-1 & k.2^100001-1 (type 3, base 2), k from 1
# to 10^8, from 3 to p = 10^9.
source "$(dirname "$0")/../scripts/whole-run-bench.sh"
run_timed W3 "$(prime_count 1 1000000000)" \
    -w -wp=out.txt -t=3 -base=2 -n=100000 -kmin=1 -kmax=100000000 -osp=1000000000
