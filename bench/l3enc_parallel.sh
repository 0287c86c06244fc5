#!/bin/bash
# l3enc.exe on every core: the same WAV (default ten minutes of music-like
# test audio, 44.1 kHz stereo) encoded at 128 kbit/s by one encoder
# (RIPSTATION_L3ENC_WORKERS=1), by 2, 4, 8 and all the cores this process may
# use, and by the lame command (-q 3 --noreplaygain, the same settings),
# runs alternating, the median of each counting. Prints the load before and
# after, the times, the speed against the single encoder and its share of
# the cores (goal: at least 0.8 x cores up to 8 cores), the peak memory and
# the CPU time;
# then the quality of the stream made on all cores against the single
# encoder's (decoded with mpg123; goal: overall at most 0.1 dB worse, no
# 10 ms window around a join worse than the single encoder's worst
# elsewhere), the decoded length, the frames and CRCs (with -crc), and two
# tracks made on all cores played one after the other.
#
# usage: bench/l3enc_parallel.sh [build-dir] [runs] [seconds of audio]
#   build-dir  a build folder holding bin/l3enc.exe (default build/ of this checkout)
#   runs       runs of each command (default 3)
#   seconds    length of the generated test WAV (default 600)
set -euo pipefail
source "$(dirname "$0")/common.sh"

l3enc_bench_arguments 3 600 "$@"
need_commands lame mpg123 python3
cores=$(nproc) # the cores of this process's affinity
write_test_wav
echo "load before: $(uptime)"

# Wall seconds, peak memory (kB) and CPU seconds of one command.
timed() {
    local wall
    wall=$(timed_run "$work/stderr" /usr/bin/time -f '%M %U %S' -o "$work/rss" "$@") || return 1
    awk -v w="$wall" -v r="$(tail -1 "$work/rss")" 'BEGIN { split(r, f, " "); printf "%s %d %.2f\n", w, f[1], f[2] + f[3] }'
}

counts=(1 2 4)
((cores > 8)) && counts+=(8)
((cores > 4)) && counts+=("$cores")
declare -A times rss cpu
for ((run = 1; run <= runs; run++)); do
    for n in "${counts[@]}"; do
        read -r t m c < <(timed env RIPSTATION_L3ENC_WORKERS="$n" "$l3enc" "$wav" "$work/w$n.mp3" -br 128000)
        times[$n]+="$t "; rss[$n]=$m; cpu[$n]+="$c "
    done
    read -r t m c < <(timed lame --quiet --noreplaygain -b 128 -q 3 "$wav" "$work/lame.mp3")
    times[lame]+="$t "; rss[lame]=$m; cpu[lame]+="$c "
    echo "run $run of $runs done"
done
echo "load after:  $(uptime)"

med() { median_of "${times[$1]}"; }
medcpu() { median_of "${cpu[$1]}"; }
single=$(med 1)
echo
echo "$seconds s of audio at 128 kbit/s, $runs runs each, median wall time ($cores cores may be used):"
printf '  %-28s %7.2f s  %5.1fx real time  %6d kB peak   (%s)\n' "lame -b 128 -q 3" "$(med lame)" \
    "$(awk -v a="$seconds" -v t="$(med lame)" 'BEGIN { print a / t }')" "${rss[lame]}" "${times[lame]}"
for n in "${counts[@]}"; do
    t=$(med "$n")
    awk -v n="$n" -v t="$t" -v s="$single" -v a="$seconds" -v l="$(med lame)" -v m="${rss[$n]}" -v all="${times[$n]}" \
        -v c="$(medcpu "$n")" -v c1="$(medcpu 1)" 'BEGIN {
        label = n == 1 ? "l3enc, one encoder" : "l3enc, " n " encoders"
        printf "  %-28s %7.2f s  %5.1fx real time  %6d kB peak   (%s)\n", label, t, a / t, m, all
        printf "  %-28s speed %.2fx the single encoder (%.2f x cores; goal >= 0.8), %.2fx lame; CPU %.2f s (%.2fx the single encoder)\n", "", s / t, s / t / n, l / t, c, c / c1
    }'
done

echo
echo "quality of the stream made on $cores cores against the single encoder's (mpg123):"
mpg123 -q -w "$work/single.wav" "$work/w1.mp3"
mpg123 -w "$work/joined.wav" "$work/w$cores.mp3" 2>"$work/mpg123.err" || true
# The planned joins, as l3enc plans them: two parts a core from parts of
# 512 frames on, else one (fewer when parts would be under 128 frames);
# each join lies within the window after its planned frame.
joins=$(python3 -c "
f = $seconds * 44100 // 1152; shared = 2 * $cores
parts = shared if f >= shared * 512 else min($cores, f // 128)
print(' '.join(str(p * f // parts) for p in range(1, parts)))")
python3 "$bench_dir/l3enc_compare.py" "$wav" "$work/single.wav" "$work/joined.wav" 1152 $joins
echo "mpg123 on the joined stream: $(grep -ciE 'error|warn|bad|skip' "$work/mpg123.err" || true) complaints"

echo
echo "validity with -crc on $cores cores:"
RIPSTATION_L3ENC_WORKERS=$cores "$l3enc" "$wav" "$work/crc.mp3" -br 128000 -crc >/dev/null
python3 "$bench_dir/l3enc_compare.py" --frames "$work/crc.mp3"

echo
echo "two tracks made on $cores cores, played one after the other:"
python3 - "$wav" "$work/a.wav" "$work/b.wav" <<'PY'
import sys, wave
src = wave.open(sys.argv[1])
half = src.getnframes() // 2 + 333  # not on a frame boundary
for path, frames in ((sys.argv[2], half), (sys.argv[3], src.getnframes() - half)):
    out = wave.open(path, 'wb'); out.setparams(src.getparams()); out.writeframes(src.readframes(frames)); out.close()
PY
RIPSTATION_L3ENC_WORKERS=$cores "$l3enc" "$work/a.wav" "$work/a.mp3" -br 128000 >/dev/null
RIPSTATION_L3ENC_WORKERS=$cores "$l3enc" "$work/b.wav" "$work/b.mp3" -br 128000 >/dev/null
mpg123 -q -w "$work/ab.wav" "$work/a.mp3" "$work/b.mp3"
python3 "$bench_dir/l3enc_compare.py" "$wav" "$work/single.wav" "$work/ab.wav" 1152 $(( (seconds * 44100 / 2 + 333) / 1152 ))
