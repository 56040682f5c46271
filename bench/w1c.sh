#!/usr/bin/env bash
# W1c and W1d: the survivors of W1a (k.2^66666+1, k from 1 to 10^7, 270,444
# of them) continued over 10^9 from 10^18 (W1c) and from 4*10^18 (W1d),
# where the generator sieves with primes up to 10^9 and 2*10^9.  Beside each:
# primesieve's count and iterator over the same primes, one thread.  Targets
# (one thread): within 2.1x primesieve's count time, at most 200 MB; two
# threads (BENCH_THREADS="1 2") at least 1.85x on W1c.
source "$(dirname "$0")/../scripts/whole-run-bench.sh"
for run in "W1c 1000000000000000000" "W1d 4000000000000000000"; do
    read -r name from <<< "$run"
    run_deep "$name" "$from" 1000000000 W1 "P:1:2:1" \
        -w -t=0 -base=2 -n=66666 -kmin=1 -kmax=10000000 -osp=1000000000
    primesieve_ratios "$name" "$from" 1000000000
done
