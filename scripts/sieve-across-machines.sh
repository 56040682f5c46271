#!/usr/bin/env bash
# Sieves one sieve file up to a prime P on several machines at once, and leaves
# one merged file.  The Duplicate service makes one copy of the file per job
# slot, each covering its own range of p; GNU parallel runs one unattended
# ccribler per copy, on this machine or on hosts reached over ssh; the Merge
# service intersects the sieved copies.  A candidate survives only if no prime
# of any range divides it, so the merged file is the file sieved up to P.
#
# Copy i of N starts where copy i - 1 stops (at V + (i-1)R, V being the file's
# sieved-to value) and is sieved with "-osp=V+iR+1", i.e. with every prime up to
# and including V + iR: the next copy resumes above V + iR, so no prime at a
# boundary is skipped.  The last copy stops at P, like "-osp=P" on the whole file.
set -euo pipefail

# Installed, the script goes by another name; it speaks under the one it was run as.
script_name=${0##*/}

usage() {
    echo "usage: $script_name [-c CCRIBLER] [-r REMOTE] [-o OUTPUT] [-k] FILE P WORKER..." >&2
    cat >&2 <<'EOF'

  FILE      the sieve file to sieve further
  P         sieve up to this prime, as -osp=P would
  WORKER    where jobs run, as GNU parallel's --sshlogin takes it: ":" is this
            machine, "host" or "user@host" a host over ssh, "N/host" runs N jobs
            at once on host (so "2/:" runs two local jobs).  One copy is made per
            job slot (2 to 25 copies).
  -c        the ccribler that runs Duplicate, Merge and the local jobs
            (default: $CCRIBLER, else ccribler on the PATH)
  -r        the ccribler that the jobs run when some workers are ssh hosts
            (default: ccribler on the PATH of each machine, this one included);
            the hosts also need rsync, which parallel copies the files with
  -o        the merged file (default: P_FILE next to FILE)
  -k        keep the working directory (copies and job logs)
EOF
    exit 2
}

fail() {
    echo "$script_name: $*" >&2
    exit 1
}

# The sieved-to value at the start of a file's header line.
sieved_to() {
    local header
    IFS= read -r header <"$1" || true
    header=${header#$'\xEF\xBB\xBF'}
    [[ $header =~ //Cribler:([0-9]+): || $header =~ ^[[:space:]]*([0-9]+): ]] || return 1
    echo "${BASH_REMATCH[1]}"
}

# A copy whose every candidate was removed holds its header alone, saved when
# the last one went: its run ended early, and the merge is empty.
emptied() {
    ! tail -n +2 "$1" | grep -q '[0-9]'
}

# A copy whose run met the square root of its largest number stopped there
# with every candidate left prime: it is sieved as far as it can be.
root_limit_met() {
    grep -q 'All remaining values yield prime numbers' "$1.log" 2>/dev/null
}

program=${CCRIBLER:-}
remote=ccribler
output=
keep=false
while getopts "c:r:o:k" option; do
    case $option in
        c) program=$OPTARG ;;
        r) remote=$OPTARG ;;
        o) output=$OPTARG ;;
        k) keep=true ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
(($# >= 3)) || usage
file=$1
limit=$2
shift 2
workers=("$@")

command -v parallel >/dev/null || fail "GNU parallel is not installed (Debian package parallel)"
[[ -n $program ]] || program=$(command -v ccribler) || fail "no ccribler on the PATH; give it with -c"
program=$(realpath "$program")
[[ -x $program ]] || fail "$program is not an executable program"
[[ -f $file && -r $file ]] || fail "cannot read $file"
[[ $limit =~ ^[0-9]+$ ]] || fail "P must be decimal digits: $limit"
start=$(sieved_to "$file") || fail "$file does not start with a header line (sieved-to:...)"
((limit > start + 1)) || fail "$file is already sieved to $start"

# One copy per job slot; Duplicate makes 2 to 25 of them.
slots=0
remote_hosts=false
for worker in "${workers[@]}"; do
    if [[ $worker =~ ^([0-9]+)/(.*)$ ]]; then
        slots=$((slots + BASH_REMATCH[1]))
        host=${BASH_REMATCH[2]}
    else
        slots=$((slots + 1))
        host=$worker
    fi
    [[ $host == ":" ]] || remote_hosts=true
done
copies=$((slots < 2 ? 2 : slots > 25 ? 25 : slots))
range=$(((limit - start) / copies))
((range >= 2)) || fail "the range from $start to $limit is too small for $copies copies"

name=$(basename "$file")
[[ -n $output ]] || output="$(dirname "$file")/${limit}_$name"
work=$(mktemp -d "$(dirname "$output")/cribler-across.XXXXXX")
$keep || trap 'rm -rf "$work"' EXIT
mkdir "$work/copies" "$work/merge"
cp "$file" "$work/copies/$name"

echo "Duplicating $file (sieved to $start) into $copies copies of $range p's each"
(cd "$work/copies" && "$program" -sd="$name" -sn="$copies" -sr="$range" </dev/null >../duplicate.log) ||
    fail "Duplicate failed; see $work/duplicate.log"
rm "$work/copies/$name"

# The copies with the limit each is sieved to.
jobs_list=()
for ((i = 1; i <= copies; i++)); do
    stop=$((i < copies ? start + i * range + 1 : limit))
    jobs_list+=("$((start + i * range))_$name" "$stop")
done

# Each job works in a directory of its own (each ccribler keeps a Cribler.ini
# in its current directory), writes the sieved copy aside and puts it in place
# only when the run succeeded.  Status 3 means every candidate went: the file
# is saved and the merge reports it.
job_program=$program
$remote_hosts && job_program=$remote
job='d=$(mktemp -d cribler-job.XXXXXX) && cd "$d" || exit 1; '"$(printf '%q' "$job_program")"' -c -ci=../"$1" -cp=../"$1".part -osp="$2" </dev/null >../"$1".log 2>&1; status=$?; cd .. && rm -rf "$d"; if [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then exit "$status"; fi; mv "$1".part "$1"'
transfer=()
$remote_hosts && transfer=(--transferfile '{1}' --return '{1}' --return '{1}.log' --cleanup)

echo "Sieving the copies on: ${workers[*]}"
sshlogins=$(IFS=,; echo "${workers[*]}")
(cd "$work/copies" && printf '%s\n' "${jobs_list[@]}" |
    parallel -N2 --sshlogin "$sshlogins" --halt now,fail=1 "${transfer[@]}" \
        sh -c "$(printf '%q' "$job")" sh '{1}' '{2}') ||
    fail "a sieving job failed; see the logs in $work/copies (run with -k to keep them)"

# Every copy must have reached its limit: a run that could not start leaves
# its copy sieved only as far as before.
for ((i = 0; i < ${#jobs_list[@]}; i += 2)); do
    copy=$work/copies/${jobs_list[i]}
    reached=$(sieved_to "$copy") || fail "$copy lost its header"
    ((reached >= jobs_list[i + 1] - 1)) || emptied "$copy" || root_limit_met "$copy" ||
        fail "$copy reached only $reached, not ${jobs_list[i + 1]}"
    mv "$copy" "$work/merge/"
done

(cd "$work" && "$program" -sm=merge </dev/null >merge.log) || fail "Merge failed; see $work/merge.log"
mv "$work/merge/Merged.crb" "$output"
echo "Merged file $output, sieved to $(sieved_to "$output")"
