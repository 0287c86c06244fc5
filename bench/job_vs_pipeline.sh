#!/usr/bin/env bash
# A whole job against the pipelines a user could script instead: a disc
# image of 10 tracks of 4.5 minutes (45 minutes) of music-like audio, every
# track ripped and encoded at 128,000 bits a second
#   job:   Ripstation's job as the main window's Begin drives it (the Job
#          object, consoles without a window), with the built cdda.exe and
#          l3enc.exe at the setup's defaults (full paranoia, no -hq);
#   best:  for every track at once, cd-paranoia (full paranoia, its default)
#          and then lame -b 128 -q 3 --noreplaygain (l3enc's own settings);
#   loop:  a shell loop of cd-paranoia and then lame, track after track.
# Run on all the cores and on 8 (taskset -c 0-7 for all three), the three
# alternating, the order turned round each round, after one warm-up each;
# the medians count. Prints the load before and after, the times, the ratio
# job / best (goal: at most 0.8) and job / loop, and where the job's time
# goes: its rip stage and each track's rip in it, each track's encoding, and
# the job's own time between the stages (from the last file of a stage to
# the next stage, and the cleanup).
#
# Usage: bench/job_vs_pipeline.sh [BUILD_DIR] [RUNS] [TRACK_SECONDS] [TRACKS]
#   BUILD_DIR      a build folder holding bin/job_bench, bin/command.com,
#                  bin/cdda.exe and bin/l3enc.exe (default build/ of this
#                  checkout); nothing is built here
#   RUNS           runs of each, after the warm-up (default 5)
#   TRACK_SECONDS  length of each track (default 270)
#   TRACKS         tracks on the disc, all of them ripped (default 10)
# The bench needs cd-paranoia and lame (Debian packages cd-paranoia, lame).
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=$(bench_build_dir "${1:-}")
runs=${2:-5}
seconds=${3:-270}
tracks=${4:-10}
need_built "build $build first" "$build/bin/job_bench" "$build/bin/command.com" "$build/bin/cdda.exe" \
    "$build/bin/l3enc.exe"
need_commands cd-paranoia lame taskset python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "writing a disc image of $tracks tracks of $seconds s of music-like audio ..."
python3 "$bench_dir/l3enc_makewav.py" "$work/track.wav" "$seconds"
# Every track holds the same audio (the encoders carry nothing over from one
# file to the next); CD audio is the WAV's samples, little-endian, as they are.
python3 - "$work/track.wav" "$work/disc" "$tracks" <<'PYTHON'
import sys
wav, disc, tracks = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(wav, "rb") as f:
    pcm = f.read()[44:]
sector = 2352
pcm += bytes(-len(pcm) % sector)
frames = len(pcm) // sector
with open(disc + ".bin", "wb") as f:
    for _ in range(tracks):
        f.write(pcm)
with open(disc + ".cue", "w") as f:
    f.write('FILE "disc.bin" BINARY\n')
    for t in range(tracks):
        start = t * frames
        f.write(f"  TRACK {t + 1:02d} AUDIO\n    INDEX 01 {start // 4500:02d}:{start // 75 % 60:02d}:{start % 75:02d}\n")
PYTHON
rm "$work/track.wav"

# The pipelines, as a user would write them; each fails when a track fails.
cat >"$work/best.sh" <<'SH'
cue=$1 tracks=$2 out=$3
pids=()
for ((t = 1; t <= tracks; t++)); do
    { cd-paranoia -q -w -d "$cue" "$t" "$out/track$t.wav" &&
        lame --quiet --noreplaygain -b 128 -q 3 "$out/track$t.wav" "$out/track$t.mp3"; } &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || exit 1; done
SH
cat >"$work/loop.sh" <<'SH'
cue=$1 tracks=$2 out=$3
for ((t = 1; t <= tracks; t++)); do
    cd-paranoia -q -w -d "$cue" "$t" "$out/track$t.wav" || exit 1
    lame --quiet --noreplaygain -b 128 -q 3 "$out/track$t.wav" "$out/track$t.mp3" || exit 1
done
SH

echo "machine: $(nproc) cores; load before: $(uptime)"
RIPSTATION_CONSOLE=none python3 - "$build/bin/job_bench" "$work" "$tracks" "$runs" <<'PYTHON'
import json, os, shutil, statistics, subprocess, sys, time

job_bench, work, tracks, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
cue = f"{work}/disc.cue"
out = f"{work}/out"

def fail(message):
    sys.exit(f"job_vs_pipeline: {message}")

def pipeline(script, prefix):
    """Seconds of one run of the script into a fresh folder, checked."""
    shutil.rmtree(out, ignore_errors=True)
    os.mkdir(out)
    t0 = time.perf_counter()
    done = subprocess.run(prefix + ["bash", f"{work}/{script}", cue, str(tracks), out],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - t0
    if done.returncode != 0:
        fail(f"{script} failed: {done.stderr[:300]}")
    for t in range(1, tracks + 1):
        if os.path.getsize(f"{out}/track{t}.mp3") == 0:
            fail(f"{script} made an empty track{t}.mp3")
    shutil.rmtree(out)
    return wall

def job(prefix):
    """The job's figures (milliseconds); job_bench checks every MP3 file."""
    done = subprocess.run(prefix + [job_bench, "--disc", cue, "--tracks", str(tracks)],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        fail(f"the job failed: {done.stderr[:300]}")
    return json.loads(done.stdout.strip().splitlines()[-1])

def spans(start, ends):
    """Each track's share of a stage: from the end of the one before."""
    return [b - a for a, b in zip([start] + ends[:-1], ends)]

med = statistics.median
for label, prefix in (("all cores", []), ("8 cores (taskset -c 0-7)", ["taskset", "-c", "0-7"])):
    runners = {"job": lambda: job(prefix), "best": lambda: pipeline("best.sh", prefix),
               "loop": lambda: pipeline("loop.sh", prefix)}
    for run in runners.values():
        run()  # warm-up
    results = {name: [] for name in runners}
    names = list(runners)
    for r in range(runs):
        order = names if r % 2 == 0 else names[::-1]
        for name in order:
            results[name].append(runners[name]())
    jobs = results["job"]
    t_job = med(j["total"] for j in jobs) / 1e3
    t_best = med(results["best"])
    t_loop = med(results["loop"])
    print(f"\n{label}: {tracks} tracks, {runs} alternating runs each, medians")
    listed = lambda times: " ".join(f"{t:.2f}" for t in times)
    print(f"  job   {t_job:7.2f} s   (runs: {listed(j['total'] / 1e3 for j in jobs)})")
    print(f"  best  {t_best:7.2f} s   (runs: {listed(results['best'])})")
    print(f"  loop  {t_loop:7.2f} s   (runs: {listed(results['loop'])})")
    print(f"  ratio job / best {t_job / t_best:.2f} (goal at most 0.8), job / loop {t_job / t_loop:.2f}")

    rip_tracks = [spans(0.0, j["wavs"]) for j in jobs]
    enc_tracks = [spans(j["rip"], j["mp3s"]) for j in jobs]
    per_track = lambda table, k: med(row[k] for row in table) / 1e3
    after_rip = med(j["rip"] - j["wavs"][-1] for j in jobs)
    after_encode = med(j["rip"] + j["encode"] - j["mp3s"][-1] for j in jobs)
    cleanup = med(j["cleanup"] for j in jobs)
    print(f"  where the job's time goes (medians, s; a track's time runs from the file before it):")
    print(f"    rip stage    {med(j['rip'] for j in jobs) / 1e3:6.2f}   per track: "
          + " ".join(f"{per_track(rip_tracks, k):.2f}" for k in range(tracks)))
    print(f"    encode stage {med(j['encode'] for j in jobs) / 1e3:6.2f}   per track: "
          + " ".join(f"{per_track(enc_tracks, k):.2f}" for k in range(tracks)))
    print(f"    the job's own time: last WAV to the encode stage {after_rip:.1f} ms, last MP3 to the cleanup "
          f"{after_encode:.1f} ms, cleanup {cleanup:.1f} ms")
    print(f"    the main program's CPU time over the job: {med(j['cpu'] for j in jobs):.3f} s")
PYTHON
echo
echo "load after: $(uptime)"
echo "job: start to end of the Job (Begin to the window closing); best and loop: the script's run."
echo "A track's first figure includes its console's start (the command processor) and the tool's."
echo "cdda.exe and l3enc.exe sync their files before naming them; cd-paranoia and lame do not."
