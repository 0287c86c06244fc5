# Sourced by the bench scripts (bash): the build folder they time, the check
# that what they run is built, and the timing and median they share.

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The build folder: the one given, else build/ of this checkout.
bench_build_dir() {
    echo "${1:-$(cd "$bench_dir/.." && pwd)/build}"
}

# need_built HINT PROGRAM...: stops the script, naming the first program
# that is not there and what to build (HINT), as nothing is built here.
need_built() {
    local hint=$1 program
    shift
    for program in "$@"; do
        if [[ ! -x $program ]]; then
            echo "$(basename "$0"): $program is missing; $hint" >&2
            exit 1
        fi
    done
}

# need_commands COMMAND...: stops the script, naming the first command that
# is not installed.
need_commands() {
    local command
    for command in "$@"; do
        command -v "$command" >/dev/null || { echo "the $command command is not installed" >&2; exit 1; }
    done
}

# For the l3enc benches, whose arguments are [build-dir] [runs] [seconds of
# audio]: l3enc_bench_arguments DEFAULT_RUNS DEFAULT_SECONDS ARGUMENT... sets
# build, runs, seconds and l3enc, the encoder of the build, which must be there.
l3enc_bench_arguments() {
    build=$(bench_build_dir "${3:-}")
    runs=${4:-$1}
    seconds=${5:-$2}
    l3enc=$build/bin/l3enc.exe
    need_built "build the l3enc target first" "$l3enc"
}

# Sets work, a scratch folder removed at the exit, and writes wav there:
# $seconds of music-like test audio, 44.1 kHz stereo.
write_test_wav() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    wav=$work/music.wav
    echo "writing $seconds s of 44.1 kHz stereo test audio ..."
    python3 "$bench_dir/l3enc_makewav.py" "$wav" "$seconds"
}

# timed_run ERRORS COMMAND...: the wall seconds of one run of the command,
# its output dropped and its errors kept in the file ERRORS; a run that fails
# says so, with the start of its errors, and returns 1, so it is never timed.
timed_run() {
    local errors=$1 start end
    shift
    start=$(date +%s.%N)
    if ! "$@" >/dev/null 2>"$errors"; then
        echo "failed: $* ($(head -c 300 "$errors"))" >&2
        return 1
    fi
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

# The median of the numbers on standard input, one a line.
median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The median of the numbers in a text, separated by blanks.
median_of() {
    tr ' ' '\n' <<<"$1" | grep . | median
}
