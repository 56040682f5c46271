#!/usr/bin/env bash
# W9: few survivors, where threads must not cost: W9a, BiTwin k.2^150+-1 (the
# 727 k of 1 to 10^8 left at p = 5*10^6) continued to 10^9; W9b, Sophie
# Germain k.2^500-1 (the 444 k of 2 to 251,660 left at 5*10^6) continued to
# 10^9; W9c, Sophie Germain pairs k.2^500-1, k from 1 to 10,000,001, in
# parts of a 0.03 MB bitmap to 10^9, then together to 1.5*10^9.  Run with
# BENCH_THREADS="1 2".
source "$(dirname "$0")/../scripts/whole-run-bench.sh"
prepare_start W9a "5000010:B:1:2:15" \
    -w -t=5 -base=2 -n=150 -kmin=1 -kmax=100000000 -osp=5000000
run_timed W9a "$(prime_count 5000010 1000000000)" \
    -ci=in.txt -cp=out.txt -osp=1000000000
prepare_start W9b "5000010:S:1:2:10" \
    -w -t=3 -base=2 -n=500 -kmin=2 -kmax=251660 -osp=5000000
run_timed W9b "$(prime_count 5000010 1000000000)" \
    -ci=in.txt -cp=out.txt -osp=1000000000
rm -f "$WORK/start.txt"
run_timed W9c "$(prime_count 2 1500000000)" \
    -w -wp=out.txt -t=3 -base=2 -n=500 -kmin=1 -kmax=10000001 -ob=0.03 -osp=1500000000
