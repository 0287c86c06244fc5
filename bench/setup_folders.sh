#!/usr/bin/env bash
# Setup against start-up folders of 0, 10,000, 30,000 and 100,000
# subfolders: the time from its start to its first window shown and to its
# folder and file lists filled, side by side with the toolkit's floor
# (startup_floor, as in bench/startup.sh), offscreen and on an X server of
# its own (Xvfb, no window manager); then the time its folder list takes to
# open such a folder (Enter on its line to its folders painted) against
# reading the folder's names alone. Runs alternate, floor and setup, list
# and anchor; prints the medians, the ratios and the machine's load before
# and after. Setup reports through its start-up hook
# (RIPSTATION_STARTUP_PROBE and RIPSTATION_STARTUP_PROBE_FILLED,
# ui/startupprobe.h).
#
# Usage: bench/setup_folders.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  a build folder holding bin/setup, bin/startup_floor and
#              bin/folder_open_bench (default build/ of this checkout);
#              nothing is built here
#   RUNS       runs of each, after one warm-up (default 15)
set -euo pipefail

. "$(dirname "$0")/common.sh"
build=$(bench_build_dir "${1:-}")
runs=${2:-15}
need_built "build $build first" "$build/bin/setup" "$build/bin/startup_floor" "$build/bin/folder_open_bench"
need_commands python3 uptime
build=$(cd "$build" && pwd)
exec python3 "$bench_dir/setup_folders_measure.py" "$build/bin" "$runs"
