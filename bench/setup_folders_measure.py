"""Setup's start and its folder lists against folders of many subfolders.

Run by bench/setup_folders.sh, which says what is measured. Each start runs
a program with RIPSTATION_STARTUP_PROBE set in a start-up folder of N
subfolders: the floor prints when its window is shown; setup, with
RIPSTATION_STARTUP_PROBE_FILLED set too, prints when its window is shown
and when its lists are filled, and ends. Times are taken from the instant
just before the program was started, on the same monotonic clock.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup_measure import start_and_read, start_xvfb  # noqa: E402

TIMEOUT_S = 60
COUNTS = [0, 10000, 30000, 100000]


def make_folder(root, count):
    """A folder holding `count` subfolders, under a folder of its own."""
    folder = os.path.join(root, f"start{count}", "folder")
    os.makedirs(folder)
    for i in range(count):
        os.mkdir(os.path.join(folder, f"sub{i:06d}"))
    return folder


RETRIES = {"count": 0}


def run_once(program, environment, folder, wanted):
    """The milliseconds to each line in `wanted` ("shown", "filled"). A start
    that printed nothing and failed (an X server that refused the connection
    under load) is run again, twice at most, and counted."""
    for attempt in range(3):
        instants, status = start_once(program, environment, folder, wanted)
        if instants or status == 0 or attempt == 2:
            break
        RETRIES["count"] += 1
    if status != 0 or set(instants) != set(wanted):
        sys.exit(f"setup_folders: {program} in {folder} gave {sorted(instants)} (exit status {status})")
    return instants


def start_once(program, environment, folder, wanted):
    started, process, output = start_and_read(program, environment, folder, TIMEOUT_S)
    status = process.wait()
    instants = {}
    for line in output.decode("utf-8", "replace").splitlines():
        parts = line.split(" ", 2)
        if len(parts) >= 2 and parts[0] in wanted:
            instants.setdefault(parts[0], (int(parts[1]) - started) / 1e6)
    return instants, status


def measure_starts(bin_dir, runs, environment, folders, label):
    print(f"\n{label}: start, median of {runs} runs, ratios to the floor's window")
    print(f"  {'subfolders':>10} {'floor':>9} {'setup window':>13} {'ratio':>6} {'lists filled':>13} {'ratio':>6}")
    floor = os.path.join(bin_dir, "startup_floor")
    setup = os.path.join(bin_dir, "setup")
    filled_environment = dict(environment, RIPSTATION_STARTUP_PROBE_FILLED="1")
    for count, folder in folders:
        floors, shown, filled = [], [], []
        for round_number in range(runs + 1):
            # Alternating, so that a slow moment of the machine falls on both alike.
            f = run_once(floor, environment, folder, {"shown"})
            s = run_once(setup, filled_environment, folder, {"shown", "filled"})
            if round_number > 0:  # the first round warms the caches up
                floors.append(f["shown"])
                shown.append(s["shown"])
                filled.append(s["filled"])
        fl, sh, fi = statistics.median(floors), statistics.median(shown), statistics.median(filled)
        print(f"  {count:>10} {fl:6.1f} ms {sh:10.1f} ms {sh / fl:6.2f} {fi:10.1f} ms {fi / fl:6.2f}")


def measure_opens(bin_dir, runs, environment, folders):
    print(f"\nopening the folder (Enter on its line to its folders painted), median of {runs} runs,"
          " ratio to reading its names alone (QDir, sorted)")
    print(f"  {'subfolders':>10} {'open':>10} {'anchor':>10} {'ratio':>6}")
    for count, folder in folders:
        result = subprocess.run([os.path.join(bin_dir, "folder_open_bench"), folder, str(runs)],
                                env=environment, capture_output=True, text=True, timeout=600)
        if result.returncode != 0:
            sys.exit(f"setup_folders: folder_open_bench failed: {result.stderr.strip()}")
        _, open_ms, _, anchor_ms = result.stdout.split()
        open_ms, anchor_ms = float(open_ms), float(anchor_ms)
        # An empty folder reads in microseconds: no ratio worth the name.
        ratio = f"{open_ms / anchor_ms:6.2f}" if anchor_ms >= 0.1 else f"{'-':>6}"
        print(f"  {count:>10} {open_ms:7.1f} ms {anchor_ms:7.1f} ms {ratio}")


def load():
    return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()


def main():
    bin_dir, runs = sys.argv[1], int(sys.argv[2])
    root = tempfile.mkdtemp(prefix="ripstation-setup-folders-")
    server = None
    try:
        os.chmod(root, 0o700)
        print(f"setup on folders of many subfolders, {os.cpu_count()} cores,"
              f" {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}")
        print("goals: window within 500 ms and 1.2 x the floor; opening a folder of 100,000 within 1 s")
        print(f"load before: {load()}")
        folders = [(count, make_folder(root, count)) for count in COUNTS]
        base = dict(os.environ)
        for variable in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "RIPSTATION_STARTUP_PROBE_FILLED"):
            base.pop(variable, None)
        base.update(RIPSTATION_HOME=os.path.join(root, "home"), RIPSTATION_STARTUP_PROBE="1",
                    XDG_RUNTIME_DIR=root)
        offscreen = dict(base, QT_QPA_PLATFORM="offscreen")
        measure_starts(bin_dir, runs, offscreen, folders, "offscreen")
        server, display = start_xvfb()
        if server is None:
            print("\nXvfb: not installed or not started; the X figures are left out")
        else:
            measure_starts(bin_dir, runs, dict(base, QT_QPA_PLATFORM="xcb", DISPLAY=display), folders,
                           f"Xvfb on {display}")
        open_environment = dict(offscreen)
        open_environment.pop("RIPSTATION_STARTUP_PROBE")
        measure_opens(bin_dir, runs, open_environment, folders)
        if RETRIES["count"]:
            print(f"\n{RETRIES['count']} start(s) that could not reach the display were run again")
        print(f"\nload after: {load()}")
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
