#!/usr/bin/env bash
# Installs what the tests need beyond the build tools, when it is missing:
# GNU parallel, through which the across-machines script runs its jobs, and
# groff, with which the install test renders the manual page.
set -euo pipefail
missing=()
# moreutils ships another program of the same name.
parallel --version 2>/dev/null | grep -q 'GNU parallel' || missing+=(parallel)
command -v groff >/dev/null || missing+=(groff-base)
((${#missing[@]} > 0)) || exit 0
run_as_root() {
    if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}
run_as_root apt-get update
run_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
