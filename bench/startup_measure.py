"""Start-up time and peak memory of ripstatn and setup against the floor.

Run by bench/startup.sh, which says what is measured. Each run starts the
program with RIPSTATION_STARTUP_PROBE set; the program prints the monotonic
clock when its first window has been shown and ends. The start-up time is
that instant less the instant just before the program was started, on the
same clock; the peak memory is the ended program's max RSS (wait4).
"""
import os
import shutil
import select
import statistics
import subprocess
import sys
import tempfile
import time

TIMEOUT_S = 30
# The caption of the first window each program shows, so that a message
# box ("Run Setup first!", a home that cannot be made) is not measured.
PROGRAMS = [("floor", "startup_floor", "Floor"),
            ("ripstatn", "ripstatn", "Ripstation 1.6b"),
            ("setup", "setup", "Setup Ripstation")]


def settings_lines(values):
    return b"".join(value + b"\r\n" for value in values)


def make_scratch(root):
    """A platform home and a start-up folder with both settings files."""
    home = os.path.join(root, "home")
    startup = os.path.join(root, "startup")
    os.makedirs(startup)
    config = [b'"c:\\cdda"', b'"c:\\l3enc"', b'"c:\\mp3"', b'"d:"', b"0", b"1", b"8",
              b"1", b"0", b"2", b"1", b"0", b"0"]
    with open(os.path.join(startup, "ripstatn.cfg"), "wb") as f:
        f.write(settings_lines(config))
    with open(os.path.join(startup, "ripstemp.cfg"), "wb") as f:
        f.write(settings_lines([b'"c:\\windows\\temp"', b"1"]))
    return home, startup


def start_and_read(program, environment, folder, timeout_s):
    """Starts the program in the folder and reads its output until it ends
    and the output closes, or the time is up (the program is then killed).
    Returns the instant just before the start, the process (not yet
    reaped) and its output."""
    started = time.monotonic_ns()
    process = subprocess.Popen([program], cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    output = b""
    while True:
        left = started / 1e9 + timeout_s - time.monotonic()
        ready, _, _ = select.select([process.stdout], [], [], max(left, 0))
        if not ready:
            process.kill()
            break
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            break
        output += chunk
    process.stdout.close()
    return started, process, output


def run_once(program, caption, environment, startup):
    started, process, output = start_and_read(program, environment, startup, TIMEOUT_S)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = 0  # reaped here
    shown = [line for line in output.decode("utf-8", "replace").splitlines() if line.startswith("shown ")]
    if not shown or os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"startup: {program} showed no window within {TIMEOUT_S} s (wait status {status})")
    _, instant, title = (shown[0].split(" ", 2) + [""])[:3]
    if title != caption:
        sys.exit(f'startup: the first window {program} showed was "{title}", not "{caption}"')
    return (int(instant) - started) / 1e6, usage.ru_maxrss / 1024


def start_xvfb():
    """An X server of our own on a free display; returns it and its display."""
    if not shutil.which("Xvfb"):
        return None, None
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=[write_end],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        server.wait()
        return None, None
    return server, ":" + number


def measure(bin_dir, runs, base, startup, label):
    results = {name: ([], []) for name, _, _ in PROGRAMS}
    for round_number in range(runs + 1):
        # Interleaved, so that a slow moment of the machine falls on all alike.
        for name, program, caption in PROGRAMS:
            ms, mb = run_once(os.path.join(bin_dir, program), caption, base, startup)
            if round_number > 0:  # the first round warms the caches up
                results[name][0].append(ms)
                results[name][1].append(mb)
    floor_ms = statistics.median(results["floor"][0])
    floor_mb = statistics.median(results["floor"][1])
    print(f"\n{label}, median of {runs} runs:")
    print(f"  {'':10} {'to window':>10} {'ratio':>6} {'worst':>9} {'max RSS':>10} {'ratio':>6}")
    for name, _, _ in PROGRAMS:
        times, sizes = results[name]
        ms, mb = statistics.median(times), statistics.median(sizes)
        print(f"  {name:10} {ms:8.1f} ms {ms / floor_ms:6.2f} {max(times):6.1f} ms {mb:7.1f} MB {mb / floor_mb:6.2f}")


def print_load(when):
    """The machine's load, as other people's work on it moves the figures."""
    one, five, fifteen = os.getloadavg()
    print(f"load {when}: {one:.2f}, {five:.2f}, {fifteen:.2f} (1, 5, 15 min)")


def main():
    bin_dir, runs = sys.argv[1], int(sys.argv[2])
    root = tempfile.mkdtemp(prefix="ripstation-startup-")
    server = None
    try:
        home, startup = make_scratch(root)
        base = dict(os.environ)
        for variable in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"):
            base.pop(variable, None)
        base.update(RIPSTATION_HOME=home, RIPSTATION_STARTUP_PROBE="1",
                    XDG_RUNTIME_DIR=root)
        print(f"start-up benchmark on {os.cpu_count()} cores, {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}"
              " (goal: each ratio 1.2 at most)")
        print_load("before")
        measure(bin_dir, runs, dict(base, QT_QPA_PLATFORM="offscreen"), startup, "offscreen")
        server, display = start_xvfb()
        if server is None:
            print("\nXvfb: not installed or not started; the X figures are left out")
        else:
            measure(bin_dir, runs, dict(base, QT_QPA_PLATFORM="xcb", DISPLAY=display), startup,
                    f"Xvfb on {display}")
        print_load("after")
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
