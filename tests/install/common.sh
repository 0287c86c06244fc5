# What the install tests share: where the source and the finished build are
# (given by CTest), a scratch folder removed at the end, a HOME of their own,
# and the checks.
set -euo pipefail

source_dir=${RIPSTATION_SOURCE_DIR:?}
build_dir=${RIPSTATION_BUILD_DIR:?}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ripstation-install.XXXXXX")
cleanup_steps=()
cleanup() {
    local step
    for step in "${cleanup_steps[@]}"; do eval "$step" || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT
# Commands to run at the end, last added first.
at_exit() { cleanup_steps=("$1" "${cleanup_steps[@]}"); }

# A home with a blank in its name, so that every path is quoted right.
export HOME="$scratch/home of a user"
mkdir -p "$HOME"
unset XDG_DATA_HOME RIPSTATION_HOME RIPSTATION_PREFIX
platform_home="$HOME/.local/share/ripstation"
program_folder="$platform_home/drive_c/ripstatn"

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "PASS: $*"; }
skip() { echo "SKIP: $*"; exit 77; }
check() { # check DESCRIPTION COMMAND...
    local what=$1; shift
    "$@" || fail "$what"
}

# Waits up to $1 seconds for the command to succeed.
wait_for() {
    local seconds=$1; shift
    local tries=$((seconds * 10))
    while ! "$@" 2>/dev/null; do
        ((--tries > 0)) || return 1
        sleep 0.1
    done
}

# What a folder holds, links and their targets included, for comparing it
# before and after.
snapshot() {
    (cd "$1" && find . -printf '%p %y %l %s %T@\n' | LC_ALL=C sort)
    find "$1" -type f -exec md5sum {} + | LC_ALL=C sort
}

# Installs the build into a prefix and keeps its manifest.
install_into() { # install_into PREFIX MANIFEST
    cmake --install "$build_dir" --prefix "$1" >"$scratch/install.log" 2>&1 \
        || { cat "$scratch/install.log" >&2; fail "cmake --install --prefix $1"; }
    cp "$build_dir/install_manifest.txt" "$2"
}

# Uninstalls a user install by its own command and checks that every file
# the install listed is gone and named in what the command printed, and
# that no file is left in the prefix but the platform home's.
check_uninstall() { # check_uninstall PREFIX MANIFEST
    local prefix=$1 manifest=$2 real file
    real=$(cd "$prefix" && pwd -P)
    "$prefix/libexec/ripstation/ripstation-uninstall" >"$scratch/uninstall.log" 2>&1 \
        || { cat "$scratch/uninstall.log" >&2; fail "ripstation-uninstall in $prefix"; }
    while IFS= read -r file; do
        [ ! -e "$file" ] || fail "$file is left after uninstalling"
        grep -qxF "removed $real${file#"$prefix"}" "$scratch/uninstall.log" || fail "the uninstall does not say it removed $file"
    done <"$manifest"
    local left
    left=$(find "$prefix" -path "$platform_home" -prune -o ! -type d -print)
    [ -z "$left" ] || fail "left in $prefix after uninstalling: $left"
    grep -qF "Ripstation is uninstalled from $real: $(grep -c "" "$manifest") files removed." "$scratch/uninstall.log" \
        || { cat "$scratch/uninstall.log" >&2; fail "the uninstall does not sum up what it removed"; }
}

# A launcher started offscreen in the background: waits until it has become
# the program (same process) standing in the program folder, then checks
# the program's PATH and ends it.
check_launcher_starts() { # check_launcher_starts LAUNCHER PROGRAM TOOLS_DIR
    local launcher=$1 program=$2 tools=$3
    (cd / && QT_QPA_PLATFORM=offscreen exec "$launcher" >"$scratch/launcher.log" 2>&1) &
    local pid=$!
    at_exit "kill $pid 2>/dev/null"
    is_program() { [ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$tools/$program")" ]; }
    wait_for 20 is_program || { cat "$scratch/launcher.log" >&2; fail "$launcher did not become $program"; }
    check "$program runs in the program folder" [ "$(readlink "/proc/$pid/cwd")" = "$(readlink -f "$program_folder")" ]
    local path
    path=$(tr '\0' '\n' <"/proc/$pid/environ" | sed -n 's/^PATH=//p')
    check "$program has the private folder first on PATH ($path)" [ "${path%%:*}" = "$tools" ]
    # Still there a moment later: it started, with every library found.
    sleep 1
    check "$program still runs" kill -0 "$pid"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

# A PulseAudio server of the test's own with a null sink, whose monitor is
# recorded into $scratch/sound/recording.raw from now on; PULSE_SERVER
# points the programs started later at it. Everything the server keeps lies
# in $scratch/sound. Fails (status 1) with the reason in
# $scratch/sound/problem when the server does not come up.
start_sound_server() {
    local dir="$scratch/sound"
    mkdir -p "$dir/home" "$dir/run"
    chmod 700 "$dir/run"
    # A unix socket's path has room for 107 bytes.
    local socket="$dir/native"
    ((${#socket} < 100)) || socket=$(mktemp -u /tmp/ripstation-sound.XXXXXX)
    at_exit "rm -f '$socket'"
    head -c 256 /dev/zero >"$dir/cookie"
    export PULSE_SERVER="unix:$socket" PULSE_COOKIE="$dir/cookie"
    local environment=(HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/home/.config"
                       XDG_STATE_HOME="$dir/home/.local/state" DBUS_SESSION_BUS_ADDRESS=)
    # The sink never rewinds what its monitor has given the recorder already.
    env "${environment[@]}" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
        --load="module-null-sink sink_name=test rate=44100 channels=2 format=s16le norewinds=1" \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$socket" >"$dir/server.log" 2>&1 &
    at_exit "kill $!"
    if ! wait_for 20 env "${environment[@]}" pactl info >/dev/null; then
        echo "the sound server does not come up: $(tail -n 3 "$dir/server.log")" >"$dir/problem"
        return 1
    fi
    env "${environment[@]}" parec -d test.monitor --raw --format=s16le --rate=44100 --channels=2 \
        >"$dir/recording.raw" 2>"$dir/recorder.log" &
    at_exit "kill $!"
    if ! wait_for 10 test -s "$dir/recording.raw"; then
        echo "parec records nothing: $(tail -n 3 "$dir/recorder.log")" >"$dir/problem"
        return 1
    fi
}

# The offset of the first byte that is not zero in a file; fails for a file
# of silence.
first_sound_byte() {
    local differ
    differ=$(LC_ALL=C cmp -- "$1" /dev/zero 2>&1) && return 1
    [[ $differ =~ differ:\ (byte|char)\ ([0-9]+) ]] || return 1
    echo $((BASH_REMATCH[2] - 1))
}

# True when the recording holds the first COUNT bytes of the audio file
# after its silence.
recording_holds() { # recording_holds RECORDING AUDIO COUNT
    local heard expected
    heard=$(first_sound_byte "$1") && expected=$(first_sound_byte "$2") || return 1
    ((heard >= expected)) || return 1
    [ "$(stat -c %s "$1")" -ge $((heard - expected + $3)) ] || return 1
    cmp -s -n "$3" -i "$((heard - expected)):0" "$1" "$2"
}
