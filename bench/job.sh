#!/usr/bin/env bash
# What a job costs the main program beyond the tools' own work: its CPU time
# while it waits for a console run (goal: under 1 % of one core), and the wall
# time of each stage of a job over 1 and over 10 tracks with stand-in tools
# that only create their output file (goal: under 100 ms a stage), beside
# the start of a bare command processor. Consoles run without a window.
#
# Usage: bench/job.sh [BUILD_DIR] [RUNS] [WAIT_SECONDS]
#   BUILD_DIR     a build folder holding bin/job_bench and bin/command.com
#                 (default build/ of this checkout); nothing is built here
#   RUNS          jobs of each size, after one warm-up (default 20)
#   WAIT_SECONDS  length of the console run that is waited for (default 10)
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=$(bench_build_dir "${1:-}")
runs=${2:-20}
wait=${3:-10}
bench="$build/bin/job_bench"
need_built "build $build first" "$bench" "$build/bin/command.com"

echo "job benchmark on $(nproc) cores of $(uname -m), $(date -u '+%Y-%m-%d %H:%M UTC')"
RIPSTATION_CONSOLE=none "$bench" --runs "$runs" --wait "$wait"
