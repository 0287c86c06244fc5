#!/bin/bash
# l3enc.exe's parallel encoder against what the machine itself gives N busy
# cores. For N = 1, 2, 4, 8 and all the cores of this process's affinity,
# on the first N cores of the affinity (taskset -c, the same cores for all
# three), at 128 kbit/s:
#   one alone       one encoder (RIPSTATION_L3ENC_WORKERS=1) on its own;
#   N side by side  N such runs of the same WAV started together, their wall
#                   time from the first start to the last end;
#   l3enc N         l3enc.exe with N encoders (RIPSTATION_L3ENC_WORKERS=N).
# The three alternate in each run, the median of each counting. The limit's
# speed-up is N x (one alone) / (N side by side), l3enc's is (one alone) /
# (l3enc N), and the ratio of the two is the share of the limit l3enc
# reaches (goal: at least 0.9 up to 8 cores), taken from the medians and,
# as the median of each run's own ratio, from runs next to each other.
# Prints the load before and after, the times, both speed-ups and the ratio
# for each N, the CPU time of each command (what the parallel encoder
# spends beyond one encoder's) and how busy l3enc keeps its N cores.
# Music-like test audio of each length given (default ten and four
# minutes), then once chords over pink noise as long as the last.
#
# usage: bench/l3enc_scaling.sh [build-dir] [runs] [seconds...]
#   build-dir  a build folder holding bin/l3enc.exe (default build/ of this checkout)
#   runs       runs of each command (default 5)
#   seconds    lengths of the generated test WAVs (default 600 240)
set -euo pipefail
source "$(dirname "$0")/common.sh"

l3enc_bench_arguments 5 600 "$@"
lengths=("${@:3}")
((${#lengths[@]})) || lengths=(600 240)
need_commands taskset python3
[[ -x /usr/bin/time ]] || { echo "the time command (/usr/bin/time) is not installed" >&2; exit 1; }

# The cores this process may use, in order; a count takes the first of them.
read -ra affinity < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))')
cores=${#affinity[@]}
counts=()
for n in 1 2 4 8; do ((n <= cores)) && counts+=("$n"); done
[[ " ${counts[*]} " == *" $cores "* ]] || counts+=("$cores")
first_cores() {
    local list=("${affinity[@]:0:$1}")
    (IFS=,; echo "${list[*]}")
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wall and CPU seconds of one command.
timed() {
    local wall
    wall=$(timed_run "$work/stderr" /usr/bin/time -f '%U %S' -o "$work/cpu" "$@") || return 1
    awk -v w="$wall" -v r="$(tail -1 "$work/cpu")" 'BEGIN { split(r, f, " "); printf "%s %.2f\n", w, f[1] + f[2] }'
}

# side_by_side N CORES WAV: the wall seconds of N one-encoder runs of WAV
# started together on CORES, from the first start to the last end, and the
# CPU seconds of one of them (their mean). A run that fails says so and
# returns 1, so the group is never timed.
side_by_side() {
    local n=$1 on=$2 wav=$3 i start end failed=0 pids=()
    start=$(date +%s.%N)
    for ((i = 1; i <= n; i++)); do
        taskset -c "$on" /usr/bin/time -f '%U %S' -o "$work/cpu$i" \
            env RIPSTATION_L3ENC_WORKERS=1 "$l3enc" "$wav" "$work/side$i.mp3" -br 128000 >/dev/null 2>"$work/stderr$i" &
        pids+=($!)
    done
    for i in "${!pids[@]}"; do
        if ! wait "${pids[$i]}"; then
            echo "failed: side-by-side run $((i + 1)) of $n on cores $on ($(head -c 300 "$work/stderr$((i + 1))"))" >&2
            failed=1
        fi
    done
    end=$(date +%s.%N)
    ((failed == 0)) || return 1
    for ((i = 1; i <= n; i++)); do tail -1 "$work/cpu$i"; done |
        awk -v s="$start" -v e="$end" -v n="$n" '{ c += $1 + $2 } END { printf "%.3f %.2f\n", e - s, c / n }'
}

# measure WHAT WAV: the runs on WAV, then the figures for each count.
measure() {
    local what=$1 wav=$2 run n on t c side_t
    local -A alone alone_cpu side side_cpu joined joined_cpu ratios
    echo
    echo "$what: load before: $(uptime)"
    for ((run = 1; run <= runs; run++)); do
        for n in "${counts[@]}"; do
            on=$(first_cores "$n")
            read -r t c < <(timed taskset -c "$on" env RIPSTATION_L3ENC_WORKERS=1 "$l3enc" "$wav" "$work/alone.mp3" -br 128000)
            alone[$n]+="$t "; alone_cpu[$n]+="$c "
            read -r side_t c < <(side_by_side "$n" "$on" "$wav")
            side[$n]+="$side_t "; side_cpu[$n]+="$c "
            read -r t c < <(timed taskset -c "$on" env RIPSTATION_L3ENC_WORKERS="$n" "$l3enc" "$wav" "$work/joined.mp3" -br 128000)
            joined[$n]+="$t "; joined_cpu[$n]+="$c "
            # This run's ratio, (one alone / l3enc N) / (N x one alone / N
            # side by side), from runs next to each other, which a change in
            # the machine's load between runs touches least.
            ratios[$n]+="$(awk -v s="$side_t" -v j="$t" -v n="$n" 'BEGIN { printf "%.2f", s / (n * j) }') "
        done
        echo "run $run of $runs done"
    done
    echo "$what: load after:  $(uptime)"

    echo
    echo "$what at 128 kbit/s, $runs runs each, medians (wall time, CPU time; all the runs' wall times in brackets):"
    for n in "${counts[@]}"; do
        awk -v n="$n" -v on="$(first_cores "$n")" \
            -v a="$(median_of "${alone[$n]}")" -v ac="$(median_of "${alone_cpu[$n]}")" -v aa="${alone[$n]% }" \
            -v s="$(median_of "${side[$n]}")" -v sc="$(median_of "${side_cpu[$n]}")" -v sa="${side[$n]% }" \
            -v j="$(median_of "${joined[$n]}")" -v jc="$(median_of "${joined_cpu[$n]}")" -v ja="${joined[$n]% }" \
            -v r="$(median_of "${ratios[$n]}")" -v ra="${ratios[$n]% }" 'BEGIN {
            printf "  N = %d, on cores %s:\n", n, on
            printf "    %-22s %7.2f s   CPU %7.2f s            (%s)\n", "one alone", a, ac, aa
            printf "    %-22s %7.2f s   CPU %7.2f s a run      (%s)\n", n " side by side", s, sc, sa
            printf "    %-22s %7.2f s   CPU %7.2f s = %.2fx one alone'"'"'s, %.2fx a side-by-side run'"'"'s   (%s)\n", \
                "l3enc, " n (n == 1 ? " encoder" : " encoders"), j, jc, jc / ac, jc / sc, ja
            limit = n * a / s; speedup = a / j
            printf "    speed-up: limit %.2fx, l3enc %.2fx, which keeps its %d %s %.0f %% busy\n", limit, speedup, n, \
                n == 1 ? "core" : "cores", 100 * jc / (n * j)
            printf "    ratio %.2f of the medians, %.2f the median of the runs'"'"' (%s)%s\n", speedup / limit, r, ra, \
                n <= 8 ? "; goal >= 0.9" : "; the goal counts up to 8 cores"
        }'
    done
}

echo "l3enc: $l3enc; $cores cores in the affinity (${affinity[*]})"
for seconds in "${lengths[@]}"; do
    wav=$work/music$seconds.wav
    echo "writing $seconds s of 44.1 kHz stereo music-like test audio ..."
    python3 "$bench_dir/l3enc_makewav.py" "$wav" "$seconds"
    measure "$seconds s of music-like audio" "$wav"
    rm -f "$wav"
done
seconds=${lengths[-1]}
wav=$work/chords.wav
echo
echo "writing $seconds s of 44.1 kHz stereo chords over pink noise ..."
python3 "$bench_dir/l3enc_makewav.py" --kind chords "$wav" "$seconds"
measure "$seconds s of chords over pink noise" "$wav"
