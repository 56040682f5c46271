#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what a user gets there: the
# program and the across-machines script on the PATH (the script finding the
# installed program there), the README, and a manual page that renders without
# a warning and carries every line of the program's usage, option and type
# texts and every option the command line knows.
#   install-test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || {
    cat "$scratch/install.log"
    exit 1
}

# These files and nothing else: no test program, no benchmark.
installed=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
expected='bin/ccribler
bin/cribler-across-machines
share/doc/cribler/README.md
share/man/man1/ccribler.1'
[[ $installed == "$expected" ]] || fail "the prefix holds"$'\n'"$installed"$'\n'"instead of"$'\n'"$expected"

mkdir "$scratch/run"
cd "$scratch/run"
export PATH=$prefix/bin:$PATH
unset CCRIBLER

about=$(ccribler -ha) || fail "ccribler -ha ended with status $?"
[[ $about == $'\n'"Cribler 2.82."* ]] || fail "ccribler -ha printed: $about"
[[ ! -e Cribler.ini ]] || fail "ccribler -ha wrote Cribler.ini"

# The page renders without a warning, and the program's own texts are in it
# line by line (compared without the blanks around them that the page adds).
page=$prefix/share/man/man1/ccribler.1
warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on the page"
[[ -z $warnings ]] || fail "groff warns about the page: $warnings"
rendered=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
trim() {
    local text=${1#"${1%%[![:space:]]*}"}
    trimmed=${text%"${text##*[![:space:]]}"}
}
declare -A on_page
while IFS= read -r line; do
    trim "$line"
    on_page[x$trimmed]=1
done <<<"$rendered"
for option in -h -ho -ht; do
    while IFS= read -r line; do
        trim "$line"
        [[ -z $trimmed || -n ${on_page[x$trimmed]:-} ]] || fail "the page lacks this line of ccribler $option: $trimmed"
    done < <(ccribler "$option")
done
# Every option the command line takes, whether or not a help text lists it.
for option in '-?' -c -ci= -cp= -co= -w -wp= -wo= -v -u -z -e -t= -l= -base= -n= -k= -kmin= -kmax= \
    -nmin= -nmax= -oa -ob -ol -om -os -osp -osu -osf -osr -osw -osg -osn -osk -ot -ou -ow -own \
    -sd= -sm= -ss= -sn= -sr= -ha -hc -ho -ht -hw; do
    # as a word: "-os" inside "-osp" does not count, nor "-c" inside "-ci="
    after='([^[:alpha:]=]|$)'
    [[ $option == *= ]] && after=
    [[ $rendered =~ (^|[^[:alnum:]])"$option"$after ]] || fail "the page does not mention $option"
done

# The installed script, run by its installed name, finds the installed program
# on the PATH and sieves a small file to the p it was asked for, as one sieve
# of the whole range would.
usage=$(cribler-across-machines 2>&1) && fail "cribler-across-machines without arguments succeeded"
[[ $usage == "usage: cribler-across-machines "* ]] || fail "cribler-across-machines without arguments printed: $usage"
ccribler -w -wp=small.txt -t=0 -base=2 -n=100 -kmin=1 -kmax=20000 -osp=1000 </dev/null >/dev/null ||
    fail "the installed ccribler could not write a new sieve"
cribler-across-machines -o across.txt small.txt 200000 2/: >across.log 2>&1 || fail "$(cat across.log)"
ccribler -c -ci=small.txt -cp=whole.txt -osp=200000 </dev/null >/dev/null || fail "the single sieve failed"
header=$(head -n 1 across.txt 2>/dev/null) || true
[[ $header =~ ^([0-9]+): ]] && ((BASH_REMATCH[1] >= 199999)) || fail "the merged file reached only: $header"
[[ $(tail -n +2 across.txt) == "$(tail -n +2 whole.txt)" && -n $(tail -n +2 whole.txt) ]] ||
    fail "the merged file's candidates differ from one sieve's"

((failures == 0)) || exit 1
echo "installed and checked in $prefix"
