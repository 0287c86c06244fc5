#!/usr/bin/env bash
# The CD player's sound sink against a PulseAudio server with a null sink of
# its own (pulseaudio and parec needed): how long open() takes, how soon
# the first byte is counted heard, how far the played count is from where
# the recorded sound stops at a pause, and the CPU time of playing.
#
# Usage: bench/cdplayer_latency.sh [BUILD_DIR] [SECONDS]
#   BUILD_DIR  a build folder holding bin/cdplayer_latency (default build/
#              of this checkout); nothing is built here
#   SECONDS    sound played for the CPU figure (default 60)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
seconds=${2:-60}
if [[ ! -x $build/bin/cdplayer_latency ]]; then
    echo "cdplayer_latency.sh: $build/bin/cdplayer_latency is missing; build $build first" >&2
    exit 1
fi
exec "$build/bin/cdplayer_latency" "$seconds"
