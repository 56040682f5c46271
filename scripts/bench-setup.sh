#!/bin/sh
# Installs what the benchmarks compare against: the primesieve library for
# bench/prime_source.  Never needed by the program or its tests.
set -e
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
$SUDO apt-get update -q
$SUDO apt-get install -y -q libprimesieve-dev libbenchmark-dev
