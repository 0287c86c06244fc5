#!/usr/bin/env bash
# Whether the CD player's sound stutters: the program of a build plays a
# generated disc into a PulseAudio server with a null sink of this script's
# own, under Xvfb and openbox, in rounds of different load:
#   quiet     nothing else going on;
#   moving    its window dragged about all the time with xdotool;
#   reading   cdda.exe ripping the same disc image over and over beside it;
#   busy      one busy loop for each core, and the window dragged.
# Each round plays the same stretch and prints how much of it was heard as
# the disc holds it, byte for byte, and how many gaps (stretches of silence
# the disc does not have: the stream ran dry) were heard. KEEP=1 keeps the
# scratch folder with the recordings and the server's log.
# Needs Xvfb, openbox, xdotool, pulseaudio, parec (pulseaudio-utils) and
# python3.
#
# Usage: bench/cdplayer_stutter.sh [BUILD_DIR] [SECONDS]
#   BUILD_DIR  a build folder holding bin/cdplayer, bin/cdda.exe and
#              bin/mkcdimage (default build/ of this checkout)
#   SECONDS    sound played in each round (default 20)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-20}
for tool in Xvfb openbox xdotool pulseaudio parec python3; do
    command -v "$tool" >/dev/null || { echo "cdplayer_stutter.sh: $tool is not installed" >&2; exit 1; }
done
for program in cdplayer cdda.exe mkcdimage; do
    [ -x "$build/bin/$program" ] || { echo "cdplayer_stutter.sh: $build/bin/$program is missing" >&2; exit 1; }
done

scratch=$(mktemp -d /tmp/cdplayer-stutter.XXXXXX)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -n "${KEEP-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT
started() { pids+=("$!"); }
wait_for() { # wait_for SECONDS COMMAND...
    local tries=$(($1 * 10)); shift
    until "$@" >/dev/null 2>&1; do
        ((--tries > 0)) || return 1
        sleep 0.1
    done
}

# A display, a window manager, a platform home with the disc as d:.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$scratch/display" >/dev/null 2>&1 &
started
wait_for 20 test -s "$scratch/display"
export DISPLAY=":$(cat "$scratch/display")"
openbox >/dev/null 2>&1 &
started
wait_for 20 xdotool get_desktop
export RIPSTATION_HOME=$scratch/home HOME=$scratch/user XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$RIPSTATION_HOME/dosdevices" "$HOME" "$XDG_RUNTIME_DIR" "$scratch/work"
chmod 700 "$XDG_RUNTIME_DIR"
"$build/bin/mkcdimage" "$scratch/disc.cue" "$((seconds + 10))" >/dev/null
ln -s "$scratch/disc.cue" "$RIPSTATION_HOME/dosdevices/d:"
ln -s "$scratch/work" "$RIPSTATION_HOME/dosdevices/c:"

# The sound server.
export PULSE_SERVER=unix:$scratch/native PULSE_COOKIE=$scratch/cookie
head -c 256 /dev/zero >"$PULSE_COOKIE"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
    --load="module-null-sink sink_name=test rate=44100 channels=2 format=s16le norewinds=1" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$scratch/native" >"$scratch/server.log" 2>&1 &
started
wait_for 20 pactl info

compare() { # compare RECORDING
    python3 - "$1" "$scratch/disc.bin" "$((seconds * 44100 * 4))" <<'EOF'
import sys
heard = open(sys.argv[1], 'rb').read()
disc = open(sys.argv[2], 'rb').read()
length = int(sys.argv[3])
start = len(heard) - len(heard.lstrip(b'\0'))
heard = heard[start - (len(disc) - len(disc.lstrip(b'\0'))):]
# Walk the recording against the disc: where they differ, a stretch of
# silence the disc does not have is a gap; skip it and go on.
i = j = same = gaps = 0
while i < len(heard) and j < length:
    if heard[i] == disc[j]:
        run = 0
        while i + run < len(heard) and j + run < length and heard[i + run] == disc[j + run]:
            run += 1
        same += run; i += run; j += run
        continue
    end = i
    while end < len(heard) and heard[end] == 0:
        end += 1
    if end == i:  # not silence: the sound itself is wrong
        break
    gaps += 1
    i = end - (end - i) % 4
print(f"{same / (44100 * 4):6.2f} s of {length / (44100 * 4):.0f} s heard as the disc holds it, {gaps} gaps")
EOF
}

round() { # round NAME
    local name=$1 load=()
    "$build/bin/cdplayer" >"$scratch/$name.log" 2>&1 &
    local player=$!
    pids+=("$player")
    wait_for 20 xdotool search --onlyvisible --name '^CD Player$'
    local window
    window=$(xdotool search --onlyvisible --name '^CD Player$' | head -n 1)
    xdotool windowactivate --sync "$window"
    sleep 1
    case $name in
    reading)
        (cd "$scratch/work" && while :; do "$build/bin/cdda.exe" /T 1 /W /O /NJC >/dev/null 2>&1; done) &
        load+=("$!")
        ;;
    busy)
        for _ in $(seq "$(nproc)"); do (while :; do :; done) & load+=("$!"); done
        ;;
    esac
    parec -d test.monitor --raw --format=s16le --rate=44100 --channels=2 >"$scratch/$name.raw" 2>/dev/null &
    local recorder=$!
    sleep 0.5
    xdotool key alt+p
    case $name in
    moving | busy)
        (while :; do
            for x in 100 400 700 400; do xdotool windowmove "$window" "$x" $((x / 2)) 2>/dev/null; sleep 0.02; done
        done) &
        load+=("$!")
        ;;
    esac
    sleep "$((seconds + 2))"
    local pid
    for pid in "${load[@]}"; do kill "$pid" 2>/dev/null || true; done
    kill "$recorder" "$player" 2>/dev/null || true
    wait "$recorder" "$player" 2>/dev/null || true
    printf '%-8s %s\n' "$name" "$(compare "$scratch/$name.raw")"
}

echo "cdplayer: ${seconds} s of a generated disc per round, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for name in quiet moving reading busy; do
    round "$name"
done
