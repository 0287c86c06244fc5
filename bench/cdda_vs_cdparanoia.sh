#!/usr/bin/env bash
# cdda.exe against cd-paranoia: both rip the same track of one disc image in
# the same paranoia mode, side by side. Runs alternate between the two (the
# order swapped every round, so that neither always runs after the other's
# write-back), after one warm-up run each; the medians of the wall-clock and
# CPU times count. Prints the ratios, the load of the machine before and
# after, and whether both outputs hold exactly the image's audio.
#
# Usage: bench/cdda_vs_cdparanoia.sh [BUILD_DIR] [SECONDS...] [RUNS]
#   BUILD_DIR  a build folder holding bin/cdda.exe and bin/mkcdimage
#              (default build/ of this checkout); nothing is built here
#   SECONDS    lengths of the ripped track, in seconds (default 90 600);
#              several give one table each
#   RUNS       the last argument when more than one length is given, or
#              after a single length: runs of each program per mode
#              (default 21)
# Examples: bench/cdda_vs_cdparanoia.sh build 90 600 31
#           bench/cdda_vs_cdparanoia.sh build 90 15
# Set CDDA_BENCH_SHM=1 to time the outputs in /dev/shm too (no disk, no
# sync cost).
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=$(bench_build_dir "${1:-}")
shift || true
lengths=()
runs=21
if (($# == 1)); then
    lengths=("$1")
elif (($# > 1)); then
    lengths=("${@:1:$#-1}")
    runs=${!#}
fi
((${#lengths[@]})) || lengths=(90 600)
cdda="$build/bin/cdda.exe"
mkcdimage="$build/bin/mkcdimage"

need_built "build the targets cdda and mkcdimage in $build first" "$cdda" "$mkcdimage"
if ! command -v cd-paranoia >/dev/null; then
    echo "cdda_vs_cdparanoia: cd-paranoia is not installed (Debian package cd-paranoia)" >&2
    exit 1
fi

work=$(mktemp -d)
ram=""
trap 'rm -rf "$work" ${ram:+"$ram"}' EXIT
outputs=("disk=$work/out")
mkdir -p "$work/out"
if [[ ${CDDA_BENCH_SHM:-0} == 1 && -d /dev/shm && -w /dev/shm ]]; then
    ram=$(mktemp -d /dev/shm/cdda_bench.XXXXXX)
    outputs+=("/dev/shm=$ram")
fi

# A platform home of its own; its d: is the image of the length timed.
export RIPSTATION_HOME="$work/home"
mkdir -p "$RIPSTATION_HOME/dosdevices"
"$cdda" /T 2 /U >/dev/null 2>&1 || true # creates the rest of the home on first use

echo "machine: $(nproc) cores; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for seconds in "${lengths[@]}"; do
    # A disc of three tracks; the middle one is ripped, so both programs
    # read over its edges into its neighbours as paranoia does.
    rm -f "$work/disc.cue" "$work/disc.bin"
    "$mkcdimage" "$work/disc.cue" 30 "$seconds" 30
    ln -sfn "$work/disc.cue" "$RIPSTATION_HOME/dosdevices/d:"
    # The image's own audio of track 2, straight from the .bin.
    sectors=$(("$seconds" * 75))
    dd if="$work/disc.bin" of="$work/image.pcm" bs=2352 skip=$((30 * 75)) count=$sectors status=none

    python3 - "$cdda" "$work/disc.cue" "$work/image.pcm" "$seconds" "$runs" "${outputs[@]}" <<'PYTHON' || status=1
import os, statistics, subprocess, sys, time

cdda, cue, image, seconds, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
outputs = [o.split("=", 1) for o in sys.argv[6:]]

def timed(command, out):
    """Wall-clock and CPU seconds (user + system) of one run into a fresh file."""
    if os.path.exists(out):
        os.remove(out)
    t0 = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, code, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - t0
    child.returncode = code
    if os.waitstatus_to_exitcode(code) != 0:
        sys.exit(f"cdda_vs_cdparanoia: {command[0]} failed (status {os.waitstatus_to_exitcode(code)})")
    return wall, usage.ru_utime + usage.ru_stime

def same_audio(wav, pcm):
    # Both programs write a 44-byte canonical WAV header.
    with open(wav, "rb") as a, open(pcm, "rb") as b:
        a.seek(44)
        return a.read() == b.read()

def timed_plain(command):
    t0 = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t0

modes = [("full paranoia", [], []), ("/NJC vs -Z", ["/NJC"], ["-Z"])]
print(f"\nTrack 2 of a BIN/CUE image: {seconds} s of audio; {runs} alternating runs each, medians")
print(f"{'mode, output':<24} {'cdda.exe':>9} {'cd-paranoia':>11} {'ratio':>6}   "
      f"{'CPU cdda':>9} {'CPU cd-p.':>9} {'ratio':>6}   same audio (cdda, cd-paranoia, each other)")
failed = False
for where, folder in outputs:
    for label, our_switch, their_switch in modes:
        ours_out, theirs_out = f"{folder}/cdda.wav", f"{folder}/cdparanoia.wav"
        ours = [cdda, "/T", "2", "/W", "/O", "/F", ours_out] + our_switch
        theirs = ["cd-paranoia", "-q"] + their_switch + ["-w", "-d", cue, "2", theirs_out]
        timed(ours, ours_out)
        timed(theirs, theirs_out)
        a = same_audio(ours_out, image)
        b = same_audio(theirs_out, image)
        with open(ours_out, "rb") as x, open(theirs_out, "rb") as y:
            c = x.read()[44:] == y.read()[44:]
        failed |= not (a and b and c)
        times = {"ours": [], "theirs": []}
        for r in range(runs):
            order = [("ours", ours, ours_out), ("theirs", theirs, theirs_out)]
            for name, command, out in (order if r % 2 == 0 else order[::-1]):
                times[name].append(timed(command, out))
        os.remove(ours_out)
        os.remove(theirs_out)
        med = lambda name, k: statistics.median(t[k] for t in times[name])
        w1, w2, c1, c2 = med("ours", 0), med("theirs", 0), med("ours", 1), med("theirs", 1)
        yn = lambda v: "yes" if v else "NO"
        print(f"{label + ', ' + where:<24} {w1:8.3f}s {w2:10.3f}s {w1 / w2:6.2f}   "
              f"{c1:8.3f}s {c2:8.3f}s {c1 / c2:6.2f}   {yn(a)}, {yn(b)}, {yn(c)}")
# What any rip costs before its first read: the start and the disc's table
# of contents (cdda.exe /U against cd-paranoia -Q).
t_info = statistics.median(timed_plain([cdda, "/T", "2", "/U"]) for _ in range(runs))
t_query = statistics.median(timed_plain(["cd-paranoia", "-Q", "-d", cue]) for _ in range(runs))
print(f"start and table of contents: cdda.exe /U {t_info * 1e3:.1f} ms, cd-paranoia -Q {t_query * 1e3:.1f} ms")
# The least a rip that is synced can take on the disk: the track's bytes
# written and synced by dd, with no reading at all.
for where, folder in outputs[:1]:
    floor = f"{folder}/floor.pcm"
    t_dd = statistics.median(
        timed_plain(["dd", f"if={image}", f"of={floor}", "bs=1M", "conv=fdatasync", "status=none"]) for _ in range(7))
    os.remove(floor)
    print(f"the track's bytes written to the {where} and synced (dd conv=fdatasync): {t_dd:.3f} s")
sys.exit(1 if failed else 0)
PYTHON
done
if [[ -x $build/bin/crc32_bench ]]; then
    echo
    "$build/bin/crc32_bench"
fi
echo
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "ratio = cdda.exe / cd-paranoia (below 1: cdda.exe is faster); CPU = user + system time."
echo "full paranoia: cdda.exe default vs cd-paranoia default (PARANOIA_MODE_FULL ^ NEVERSKIP);"
echo "/NJC vs -Z: no paranoia (PARANOIA_MODE_DISABLE). Each run writes a fresh file."
echo "cdda.exe syncs the file (fdatasync) before giving it its name, so a full disk or an I/O error"
echo "found only at write-back still fails the rip; cd-paranoia does not sync."
exit $status
