#!/usr/bin/env bash
# How long ripstatn and setup take from their start to their first window
# shown, and their peak memory (max RSS) by then, side by side with the
# toolkit's floor (startup_floor: a Qt Widgets program showing one label),
# offscreen and on an X server (Xvfb, no window manager). Prints the
# median of RUNS runs of each and the ratios to the floor (goal: 1.2 at
# most), and the machine's load before and after. The programs report
# their first window through their start-up hook
# (RIPSTATION_STARTUP_PROBE, ui/startupprobe.h).
#
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  a build folder holding bin/ripstatn, bin/setup and
#              bin/startup_floor (default build/ of this checkout); nothing
#              is built here
#   RUNS       runs of each program on each platform, after one warm-up
#              (default 30)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-30}

for program in ripstatn setup startup_floor; do
    if [[ ! -x $build/bin/$program ]]; then
        echo "startup.sh: $build/bin/$program is missing; build $build first" >&2
        exit 1
    fi
done
build=$(cd "$build" && pwd)
exec python3 "$here/startup_measure.py" "$build/bin" "$runs"
