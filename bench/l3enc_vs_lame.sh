#!/bin/bash
# l3enc.exe against the lame command on the same WAV at the same settings:
# 128 kbit/s CBR at the default quality (LAME -q 3, lame's default) and with
# -hq (LAME -q 2, lame -h). lame runs with --noreplaygain, as l3enc does no
# ReplayGain analysis; lame's own default (with that analysis) is timed too,
# for reference. Runs alternate between the programs; the median of each
# counts. Prints seconds and the ratio l3enc / lame (goal: <= 1.0 within noise).
#
# usage: bench/l3enc_vs_lame.sh [build-dir] [runs] [seconds of audio]
#   build-dir  a build folder holding bin/l3enc.exe (default build/ of this checkout);
#              nothing is built here
#   runs       runs of each command, the median counts (default 5)
#   seconds    length of the generated test WAV (default 180)
# A command that fails stops the script, so a failed encode is never timed.
set -euo pipefail
source "$(dirname "$0")/common.sh"

l3enc_bench_arguments 5 180 "$@"
need_commands lame
# One encoder against lame's one: bench/l3enc_parallel.sh times the others.
export RIPSTATION_L3ENC_WORKERS=1
write_test_wav

# Seconds one command takes, wall clock.
timed() { timed_run "$work/stderr" "$@"; }

declare -A times
for ((run = 1; run <= runs; run++)); do
    times[l3enc]+="$(timed "$l3enc" "$wav" "$work/a.mp3" -br 128000) "
    times[lame]+="$(timed lame --quiet --noreplaygain -b 128 -q 3 "$wav" "$work/b.mp3") "
    times[l3enc_hq]+="$(timed "$l3enc" "$wav" "$work/c.mp3" -br 128000 -hq) "
    times[lame_hq]+="$(timed lame --quiet --noreplaygain -b 128 -q 2 "$wav" "$work/d.mp3") "
    times[lame_own_default]+="$(timed lame --quiet -b 128 "$wav" "$work/e.mp3") "
    echo "run $run of $runs done"
done

med() { median_of "${times[$1]}"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

l3=$(med l3enc); la=$(med lame); l3hq=$(med l3enc_hq); lahq=$(med lame_hq); own=$(med lame_own_default)
echo
echo "$seconds s of audio, $runs runs each, median wall time:"
printf '  %-44s %7.2f s   (%s)\n' "l3enc -br 128000" "$l3" "${times[l3enc]}"
printf '  %-44s %7.2f s   (%s)\n' "lame -b 128 -q 3 --noreplaygain" "$la" "${times[lame]}"
printf '  %-44s %7.2f s   (%s)\n' "l3enc -br 128000 -hq" "$l3hq" "${times[l3enc_hq]}"
printf '  %-44s %7.2f s   (%s)\n' "lame -b 128 -q 2 --noreplaygain" "$lahq" "${times[lame_hq]}"
printf '  %-44s %7.2f s   (%s)\n' "lame -b 128 (its default, with ReplayGain)" "$own" "${times[lame_own_default]}"
echo
echo "ratio l3enc / lame, default quality: $(ratio "$l3" "$la")"
echo "ratio l3enc / lame, -hq vs -q 2:     $(ratio "$l3hq" "$lahq")"
echo "ratio l3enc / lame's own default:    $(ratio "$l3" "$own")"
echo "cost of -hq (l3enc -hq / l3enc):     $(ratio "$l3hq" "$l3")"
# The Info tags differ (encoder name, settings); the frames after them must not.
same_frames() {
    if cmp -s <(tail -c +2000 "$1") <(tail -c +2000 "$2"); then echo same; else echo DIFFERENT; fi
}
echo "audio frames, l3enc vs lame, default quality: $(same_frames "$work/a.mp3" "$work/b.mp3")"
echo "audio frames, l3enc vs lame, -hq vs -q 2:     $(same_frames "$work/c.mp3" "$work/d.mp3")"
