#!/usr/bin/env bash
# cdda.exe against cd-paranoia: both rip the same track of one disc image in
# the same paranoia mode, side by side. Prints the best of a few runs of each,
# the time ratio, and whether both outputs hold exactly the image's audio.
#
# Usage: bench/cdda_vs_cdparanoia.sh [BUILD_DIR] [MINUTES] [RUNS]
#   BUILD_DIR  a build folder holding bin/cdda.exe and bin/mkcdimage
#              (default build/ of this checkout); nothing is built here
#   MINUTES    length of the ripped track (default 10)
#   RUNS       runs of each program per mode, the best counts (default 3)
set -euo pipefail

build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
minutes=${2:-10}
runs=${3:-3}
cdda="$build/bin/cdda.exe"
mkcdimage="$build/bin/mkcdimage"

for program in "$cdda" "$mkcdimage"; do
    if [[ ! -x $program ]]; then
        echo "cdda_vs_cdparanoia: $program is missing; build the targets cdda and mkcdimage in $build first" >&2
        exit 1
    fi
done
if ! command -v cd-paranoia >/dev/null; then
    echo "cdda_vs_cdparanoia: cd-paranoia is not installed (Debian package cd-paranoia)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A disc of three tracks; the long middle one is ripped, so both programs
# read over its edges into its neighbours as paranoia does.
"$mkcdimage" "$work/disc.cue" 0:30:00 "$minutes:00:00" 0:30:00
start=$((30 * 75))
sectors=$((minutes * 60 * 75))
bytes=$((sectors * 2352))

# The image's own audio of track 2, straight from the .bin.
dd if="$work/disc.bin" of="$work/image.pcm" bs=2352 skip=$start count=$sectors status=none

# A platform home of its own whose d: is the image.
export RIPSTATION_HOME="$work/home"
mkdir -p "$RIPSTATION_HOME/dosdevices"
"$cdda" /T 2 /U >/dev/null 2>&1 || true # creates the rest of the home on first use
ln -sfn "$work/disc.cue" "$RIPSTATION_HOME/dosdevices/d:"

now() { date +%s.%N; }

# best_of COMMAND...: the shortest wall-clock time of $runs runs, in seconds.
best_of() {
    local best="" t0 t1 t
    for ((i = 0; i < runs; i++)); do
        t0=$(now)
        "$@" >/dev/null 2>&1
        t1=$(now)
        t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
        if [[ -z $best ]] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    echo "$best"
}

# Samples only: both programs write a 44-byte canonical WAV header.
pcm_of() { tail -c +45 "$1"; }

same() {
    if cmp -s <(pcm_of "$1") "$2"; then echo yes; else echo NO; fi
}

printf 'Track 2 of a BIN/CUE image: %s:00:00, %d sectors, %d bytes of audio; best of %d runs\n' \
    "$minutes" "$sectors" "$bytes" "$runs"
printf '%-26s %10s %12s %7s   %-13s %-20s %s\n' "mode, output folder" "cdda.exe" "cd-paranoia" ratio \
    "cdda = image" "cd-paranoia = image" "cdda = cd-paranoia"

status=0
bench_mode() {
    local label=$1 cdda_switch=$2 paranoia_switch=$3 out=$4
    local ours="$out/cdda.wav" theirs="$out/cdparanoia.wav"
    local t_ours t_theirs
    # shellcheck disable=SC2086 # the switch is empty or one word
    t_ours=$(best_of "$cdda" /T 2 /W /O /F "$ours" $cdda_switch)
    # shellcheck disable=SC2086
    t_theirs=$(best_of cd-paranoia -q $paranoia_switch -w -d "$work/disc.cue" 2 "$theirs")
    local a b c
    a=$(same "$ours" "$work/image.pcm")
    b=$(same "$theirs" "$work/image.pcm")
    if cmp -s <(pcm_of "$ours") <(pcm_of "$theirs"); then c=yes; else c=NO; fi
    [[ $a == yes && $b == yes && $c == yes ]] || status=1
    rm -f "$ours" "$theirs"
    printf '%-26s %9ss %11ss %7.2f   %-13s %-20s %s\n' "$label" "$t_ours" "$t_theirs" \
        "$(awk -v a="$t_ours" -v b="$t_theirs" 'BEGIN { print a / b }')" "$a" "$b" "$c"
}

# On disk, and in memory (/dev/shm) where syncing a file costs nothing.
outputs=("$work")
ram=""
if [[ -d /dev/shm && -w /dev/shm ]]; then
    ram=$(mktemp -d /dev/shm/cdda_bench.XXXXXX)
    outputs+=("$ram")
    trap 'rm -rf "$work" "$ram"' EXIT
fi
for out in "${outputs[@]}"; do
    where=disk
    [[ $out == "$ram" ]] && where="/dev/shm"
    bench_mode "full paranoia, $where" "" "" "$out"
    bench_mode "no paranoia, $where" "/NJC" "-Z" "$out"
done

echo "ratio = cdda.exe time / cd-paranoia time (below 1: cdda.exe is faster)."
echo "full paranoia: cdda.exe default vs cd-paranoia default (PARANOIA_MODE_FULL ^ NEVERSKIP);"
echo "no paranoia: cdda.exe /NJC vs cd-paranoia -Z (PARANOIA_MODE_DISABLE)."
echo "cdda.exe syncs the file (fdatasync) before giving it its name, so a full disk or an I/O error"
echo "found only at write-back still fails the rip; cd-paranoia does not sync. On /dev/shm a sync costs"
echo "nothing, which leaves the CRC32 and Qt start-up as cdda.exe's extra work."
exit $status
