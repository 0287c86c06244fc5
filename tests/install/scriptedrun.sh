#!/usr/bin/env bash
# The run command on the finished build, as a newcomer meets it, under Xvfb:
# with no CD-ROM drive and no settings it adds the demo disc as d: and brings
# up setup, whose Cancel ends the run saying so; run again, setup comes up
# once more and the test fills it in with keys as a user would (c:\cdda,
# c:\l3enc, an MP3 folder, the demo disc's drive) and presses OK; then the
# main program comes up, two tracks are selected and Begin leaves their MP3
# files in the MP3 folder. Run again, it rebuilds nothing, leaves the home
# as it is and starts the main program at once, whose Win CD-Player starts
# the CD player, heard at a sound server of the test's own. The batch files
# run without console windows (RIPSTATION_CONSOLE=none).
source "$(dirname "$0")/common.sh"

for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -z "$(ls /dev/sr* 2>/dev/null)" ] || skip "this machine has an optical drive, which the run command takes instead of the demo disc"
export RIPSTATION_PREFIX="$scratch/prefix"
export RIPSTATION_CONSOLE=none
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# A sanitized build on a real display meets two faults of the X libraries,
# which are not ours to report.
if [ -n "${ASAN_OPTIONS-}" ]; then
    here=$(cd "$(dirname "$0")" && pwd)
    export ASAN_OPTIONS="$ASAN_OPTIONS:suppressions='$here/x11-asan.supp'"
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions='$here/x11-lsan.supp':print_suppressions=0"
fi

# A display of our own: Xvfb picks a free number and says which.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
at_exit "kill $!"
wait_for 20 test -s "$scratch/display" || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=":$(cat "$scratch/display")"
openbox >"$scratch/openbox.log" 2>&1 &
at_exit "kill $!"
wait_for 20 xdotool get_desktop || fail "openbox did not start: $(cat "$scratch/openbox.log")"

# Starts scripts/run in a process group of its own, ended at the latest at exit.
start_run() { # start_run LOG
    setsid bash "$source_dir/scripts/run" >"$1" 2>&1 &
    run_pid=$!
    at_exit "kill -- -$run_pid 2>/dev/null"
}
# Waits up to 30 seconds for the run to end; checks its exit status (0).
check_run_ends() { # check_run_ends LOG [STATUS]
    wait_for 30 eval '! kill -0 $run_pid' || fail "scripts/run did not end"
    local status=0
    wait "$run_pid" || status=$?
    [ "$status" = "${2:-0}" ] || { cat "$1" >&2; fail "scripts/run ended with status $status"; }
}
# Qt names its hidden 1x1 group leader window after the first window shown.
window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true; }
has_window() { [ -n "$(window "$1")" ]; }
# Waits for the window, gives it the focus and prints its id.
take_window() { # take_window TITLE_PATTERN LOG
    wait_for 60 has_window "$1" || { cat "$2" >&2; fail "no window \"$1\""; }
    local id
    id=$(window "$1")
    timeout 10 xdotool windowactivate --sync "$id" || fail "the window \"$1\" does not take the focus"
    sleep 0.5
    echo "$id"
}
keys() { timeout 20 xdotool key --delay 80 "$@"; sleep 0.3; }
# Opens a folder of the c: drive in the folder list that has the focus:
# its first line (c:\), then the folder, found by typing its name.
open_c_folder() {
    keys Home Return
    timeout 20 xdotool type --delay 80 "$1"
    sleep 0.3
    keys Return
}

start_run "$scratch/run1.log"
take_window '^Setup Ripstation$' "$scratch/run1.log" >/dev/null
demo="$platform_home/discs/demo.cue"
check "the run says it added the demo disc" grep -q "the demo disc $demo (4 tracks" "$scratch/run1.log"
check "the demo disc is d:" [ "$(readlink "$platform_home/dosdevices/d:")" = "$demo" ]
check "the demo disc has 4 tracks" [ "$(grep -c '^ *TRACK' "$demo")" = 4 ]
pass "with no optical drive the run adds the demo disc as d: and starts setup first"

# Cancel saves nothing: the run says so and starts nothing more.
keys alt+c
check_run_ends "$scratch/run1.log" 1
check "the run says setup saved nothing" grep -q 'Setup ended without saving' "$scratch/run1.log"
check "no settings after Cancel" [ ! -e "$program_folder/ripstatn.cfg" ]
check "no main window after Cancel" [ -z "$(window '^Ripstation 1\.6b$')" ]
pass "setup cancelled, the run ends saying so"

start_run "$scratch/run2.log"
take_window '^Setup Ripstation$' "$scratch/run2.log" >/dev/null
check "the demo disc is added once" [ -z "$(grep 'demo disc' "$scratch/run2.log")" ]
check "the demo disc stays d:" [ "$(readlink "$platform_home/dosdevices/d:")" = "$demo" ]
check "no other CD-ROM letter" [ ! -e "$platform_home/dosdevices/e:" ]

# The user makes a folder for the MP3 files, then sets up. The window opens
# on the "Setup L3ENC" page with the L3ENC drive list in focus.
mp3="$platform_home/drive_c/mp3"
mkdir "$mp3"
keys Tab                 # L3ENC's folder list
open_c_folder l3enc
keys Tab Tab Tab         # past the file list and the MP3 drive list to its folder list
open_c_folder mp3
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Left   # back to the tabs: "Setup CDDA"
keys Tab Tab             # CDDA's folder list
open_c_folder cdda
keys Tab Tab d           # the CD-ROM drive list: d:
keys alt+o
take_window '^Ripstation 1\.6b$' "$scratch/run2.log" >/dev/null
check "setup has ended" [ -z "$(window '^Setup Ripstation$')" ]
config=$(tr -d '\r' <"$program_folder/ripstatn.cfg")
for line in '1:"c:\cdda"' '2:"c:\l3enc"' '3:"c:\mp3"' '4:"d: [Ripstation Demo]"'; do
    check "line ${line%%:*} of ripstatn.cfg is ${line#*:}" [ "$(sed -n "${line%%:*}p" <<<"$config")" = "${line#*:}" ]
done
pass "setup filled in with keys saves the settings, and the main program comes up"

# Tracks 1 and 2, Begin.
keys Home shift+Down
keys alt+b
both_mp3s() { [ -s "$mp3/track1.mp3" ] && [ -s "$mp3/track2.mp3" ] && ! has_window '^Encoding Songs'; }
wait_for 90 both_mp3s || { cat "$scratch/run2.log" >&2; ls -l "$mp3" >&2; fail "no MP3 files of tracks 1 and 2"; }
check "only the two tracks were encoded" [ "$(ls "$mp3" | tr '\n' ' ')" = "track1.mp3 track2.mp3 " ]
for track in 1 2; do
    start=$(od -An -tx1 -N3 "$mp3/track$track.mp3" | tr -d ' ')
    [[ $start == 494433 || $start == fff* ]] || fail "track$track.mp3 does not begin with an MPEG frame ($start)"
done
check "the WAV files are gone" [ -z "$(ls "$platform_home/drive_c/windows/temp")" ]
pass "Begin over two demo tracks leaves track1.mp3 and track2.mp3 in c:\\mp3"

timeout 10 xdotool windowactivate --sync "$(window '^Ripstation 1\.6b$')" key alt+F4
check_run_ends "$scratch/run2.log"

# Again: the main program at once, nothing rebuilt, the home as it was.
# The programs it starts find the test's sound server.
sound=yes
start_sound_server || sound=$(cat "$scratch/sound/problem")
home_before=$(snapshot "$platform_home")
start_run "$scratch/run3.log"
main_window=$(take_window '^Ripstation 1\.6b$' "$scratch/run3.log")
check "no setup on the second run" [ -z "$(window '^Setup Ripstation$')" ]
check "the home is not laid out again" [ "$(snapshot "$platform_home")" = "$home_before" ]
if grep -E 'Building|Linking|demo disc|No settings|Installing' "$scratch/run3.log"; then
    fail "the second run did more than start the program"
fi
pass "run twice: nothing rebuilt, the home left as it is, the main program started"

# Win CD-Player (after the track list and Begin) starts the installed CD
# player from the launcher's PATH; its Play sounds the demo disc's first
# track, 5 seconds, byte for byte.
keys Tab Tab space
player_window=$(take_window '^CD Player$' "$scratch/run3.log")
player_pid=$(xdotool getwindowpid "$player_window")
at_exit "kill $player_pid 2>/dev/null"
check "Win CD-Player starts the installed cdplayer" \
    [ "$(readlink "/proc/$player_pid/exe")" = "$(readlink -f "$RIPSTATION_PREFIX/libexec/ripstation/cdplayer")" ]
check "the CD player has the focus" [ "$(xdotool getactivewindow)" = "$player_window" ]
if [ "$sound" = yes ]; then
    keys alt+p
    track1=$((5 * 75 * 2352))
    wait_for 30 recording_holds "$scratch/sound/recording.raw" "$platform_home/discs/demo.bin" "$track1" \
        || fail "the sound server did not play track 1 of the demo disc"
    pass "Win CD-Player starts the CD player, whose Play sounds track 1 of the demo disc byte for byte"
else
    echo "SKIP: the CD player's sound is not checked: $sound"
    pass "Win CD-Player starts the CD player"
fi
timeout 10 xdotool windowactivate --sync "$player_window" key alt+F4
wait_for 10 eval '! kill -0 $player_pid' || fail "the CD player does not end on Alt+F4"

timeout 10 xdotool windowactivate --sync "$main_window" key alt+F4
check_run_ends "$scratch/run3.log"
