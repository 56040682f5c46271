#!/usr/bin/env bash
# Kills a real sieve many times: scripts/kill-test.sh [KILLS] [SEED] [BUILD_DIR].
# KILLS SIGKILLs (1,000 by default, half with one save file and half with two)
# at random moments of a sieve that saves ten times a second; after each the
# sieve file must read back whole, and every chain of kills must continue to
# the file of an uninterrupted run.  CI runs the same test with 50 kills.
set -euo pipefail
cd "$(dirname "$0")/.."

kills=${1:-1000}
seed=${2:-20261215}
build=${3:-build}

if [ ! -x "$build/tests/test_fixedn" ]; then
  cmake -S . -B "$build" -G Ninja
fi
cmake --build "$build" --target test_fixedn

CRIBLER_KILL_COUNT=$kills CRIBLER_KILL_SEED=$seed \
  "$build/tests/test_fixedn" --gtest_filter='KillTest.*'
