#!/usr/bin/env bash
# Installs what the tests need beyond the build tools, when it is missing:
# GNU parallel, through which the across-machines script runs its jobs.
set -euo pipefail
# moreutils ships another program of the same name.
parallel --version 2>/dev/null | grep -q 'GNU parallel' && exit 0
run_as_root() {
    if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}
run_as_root apt-get update
run_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y parallel
