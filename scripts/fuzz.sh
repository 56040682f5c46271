#!/usr/bin/env bash
# Runs the fuzz tests for longer: scripts/fuzz.sh SEED COUNT [BUILD_DIR].
# COUNT inputs in all (four in ten for the sieve file reader, two in ten each
# for Cribler.ini, the command line and the console readers), mutated from
# SEED.  By default the sanitizer build is used (built here when missing), so
# that any memory or undefined-behaviour fault ends the run with its report.
set -euo pipefail
cd "$(dirname "$0")/.."

seed=${1:?usage: scripts/fuzz.sh SEED COUNT [BUILD_DIR]}
count=${2:?usage: scripts/fuzz.sh SEED COUNT [BUILD_DIR]}
build=${3:-build-asan}

if [ ! -x "$build/tests/test_control" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRIBLER_SANITIZE=ON
fi
cmake --build "$build" --target test_control

CRIBLER_FUZZ_SEED=$seed CRIBLER_FUZZ_COUNT=$count \
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$build/tests/test_control" --gtest_filter='FuzzTest.*'
