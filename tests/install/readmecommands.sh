#!/usr/bin/env bash
# The commands of README.md run as written: every command block (indented by
# four blanks, or fenced) is taken from it and run, line by line, as a
# newcomer would after `bash scripts/run`. Each section (the text under one
# heading) starts from a fresh home in which the run command has installed
# Ripstation into ~/.local and laid out the platform home, with the demo disc
# as d:. Blocks that are no commands, and the few commands that must not run
# here, are listed below with the reason; every other command must end with
# status 0, or with the status listed for it. There is no desktop: the
# commands that open a window run offscreen with the start-up hook, which
# ends a program once its first window is shown.
source "$(dirname "$0")/common.sh"

readme="$source_dir/README.md"

# Blocks that are no commands, by how their first line begins.
declare -A not_commands=(
    ['cdda /T n [']="the usage of cdda.exe"
    ['l3enc input.wav output.mp3 [']="the usage of l3enc.exe"
    ['command.com [--folder DIR]']="the usage of command.com"
    ['mkcdimage [--data']="the usage of mkcdimage"
    ['cdplayer [drive]']="the usage of cdplayer"
    ['Track 2 of 3 on e:']="what cdda.exe /U prints"
    ['$ cdda.exe /T 2 /W /F /tmp/two.wav']="a rip shown with what it prints, the command after the prompt \$"
    ['Track 2: 00:03:00 (225 sectors)']="what cdda.exe prints for a disc it cannot read"
    ['l3enc: ']="what l3enc.exe prints"
    ['1 of the 3 tracks chosen']="the message of a job that did not make every track"
)
# Commands not run here, as written (a trailing comment left out).
declare -A not_run=(
    ['bash scripts/test']="it installs packages with apt-get and runs the whole test suite, this test too"
    ['sudo bash scripts/bare-debian [--keep] [FOLDER]']="it builds a Debian root and runs the whole test suite in it, this test too"
)
# Commands that end with another status than 0, and why.
declare -A status_of=(
    ['bash scripts/run']="1: there is no desktop to start the programs on"
)
# Commands that open a window: shown offscreen and ended by the start-up hook.
declare -A opens_window=(
    ['/path/to/build/bin/setup']=yes
    ['/path/to/build/bin/ripstatn']=yes
    ["RIPSTATION_TERMINAL='gnome-terminal --' /path/to/build/bin/ripstatn"]=yes
)
# Commands whose output is a block of README.md: the one that begins so.
declare -A prints_block=(
    ['~/.local/libexec/ripstation/cdda.exe /T 2 /W /U /ID 2']='Track 2 of 3 on e:'
)

[ -x "$build_dir/bin/ripstatn" ] && [ -f "$build_dir/CMakeCache.txt" ] || skip "the build in $build_dir is missing"
[ -z "$(ls /dev/sr* 2>/dev/null)" ] || skip "this machine has an optical drive, which the run command takes instead of the demo disc"
source "$source_dir/scripts/packages.sh"
for package in "${run_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
        || skip "$package is not installed: the run command would install it with apt-get"
done

# The checkout the commands run in: the run command and the build, as
# `build/` (the build folder under test, wherever it lies).
checkout="$scratch/checkout"
mkdir -p "$checkout"
ln -s "$source_dir/scripts" "$checkout/scripts"
ln -s "$build_dir" "$checkout/build"

# The blocks as lines "section TEXT", "block LINE_NUMBER" and "line TEXT".
# A block begins after a blank line with four blanks of indent; fences may
# be indented too.
blocks=$(awk '
    /^ *```/ { if (in_fence) { in_fence = 0 } else { in_fence = 1; print "block " NR }; prev_blank = 0; next }
    in_fence { print "line " $0; next }
    /^    / && (prev_blank || in_block) && !/^    *$/ {
        if (!in_block) { in_block = 1; print "block " NR }
        print "line " substr($0, 5); prev_blank = 0; next
    }
    /^ *$/ { prev_blank = 1; next }
    { in_block = 0; prev_blank = 0 }
    /^#/ { print "section " $0 }
' "$readme")

# A command as the tables name it: without a trailing comment.
key_of() { sed -E 's/[[:space:]]+#[[:space:]].*$//; s/[[:space:]]+$//' <<<"$1"; }

# The text of the indented block that begins with the line.
block_text() {
    awk -v first="$1" '
        !found && $0 == "    " first { found = 1 }
        found && /^    / { print substr($0, 5); next }
        found { exit }
    ' "$readme"
}

commands_run=0
# The table entries met, each as "TABLE KEY": an entry that matches nothing in
# README.md is out of date, and its check would be lost unseen.
declare -A met=()
# Runs one command line in the section's home, in the folder the lines of its
# block before it left (the checkout at first), and checks its status and
# what the tables expect.
run_line() { # run_line LINE README_LINE_NUMBER
    local line=$1 at=$2 key expected=0 status=0 log="$scratch/command.log"
    key=$(key_of "$line")
    if [ -n "${not_run[$key]-}" ]; then
        echo "not run (README.md:$at): $line -- ${not_run[$key]}"
        met["not_run $key"]=1
        return
    fi
    if [ "$needs_home" = yes ]; then
        echo "-- $section"
        fresh_home
        needs_home=no
    fi
    [ -z "${status_of[$key]-}" ] || { expected=${status_of[$key]%%:*}; met["status_of $key"]=1; }
    local window=()
    [ -z "${opens_window[$key]-}" ] || { window=(QT_QPA_PLATFORM=offscreen RIPSTATION_STARTUP_PROBE=1); met["opens_window $key"]=1; }
    # The build's placeholder path stands for the build under test.
    local command=${line//\/path\/to\/build/\"\$readme_build\"}
    timeout 120 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u RIPSTATION_BUILD_DIR \
        readme_build="$build_dir" "${window[@]}" \
        bash -c 'cd "$1" || exit 125; eval "$2"; status=$?; pwd >"$3"; exit $status' \
        readme-command "$(cat "$scratch/cwd")" "$command" "$scratch/cwd" >"$log" 2>&1 || status=$?
    [ "$status" = "$expected" ] || { cat "$log" >&2; fail "README.md:$at: $line ended with status $status, not $expected"; }
    if [ -n "${window[*]}" ]; then
        grep -q '^shown ' "$log" || { cat "$log" >&2; fail "README.md:$at: $line showed no window"; }
    fi
    if [ -n "${prints_block[$key]-}" ]; then
        [ "$(cat "$log")" = "$(block_text "${prints_block[$key]}")" ] \
            || { cat "$log" >&2; fail "README.md:$at: $line does not print what README.md shows"; }
        met["prints_block $key"]=1
    fi
    commands_run=$((commands_run + 1))
    echo "ran (README.md:$at): $line"
}

# A fresh home for a section: the run command over the finished build, as a
# newcomer's first step. It builds nothing, says so in one line, and ends
# where there is no desktop.
homes=0
fresh_home() {
    homes=$((homes + 1))
    export HOME="$scratch/home $homes of a user"
    mkdir -p "$HOME"
    platform_home="$HOME/.local/share/ripstation"
    local status=0 log="$scratch/run.log"
    (cd "$checkout" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u RIPSTATION_BUILD_DIR \
        timeout 300 bash scripts/run) >"$log" 2>&1 || status=$?
    [ "$status" = 1 ] || { cat "$log" >&2; fail "scripts/run in a fresh home ended with status $status"; }
    check "scripts/run says there is no desktop" grep -qF "There is no desktop to show the windows on" "$log"
    [ "$(head -n 1 "$log")" = "Ripstation is up to date." ] \
        || { cat "$log" >&2; fail "scripts/run over the finished build does not say in one line that it is up to date"; }
    check "the demo disc is d:" [ "$(readlink "$platform_home/dosdevices/d:")" = "$platform_home/discs/demo.cue" ]
    # The uninstall command removes what the manifest lists: this home's install only.
    awk -v prefix="$HOME/.local/" 'index($0, prefix) != 1 { exit 1 }' "$build_dir/install_manifest.txt" \
        || fail "the build's install manifest names files outside $HOME/.local"
}

section="" needs_home=yes
while IFS= read -r record; do
    case $record in
    section\ *)
        section=${record#section }
        needs_home=yes
        ;;
    block\ *)
        at=${record#block } first_line=yes skipped=""
        echo "$checkout" >"$scratch/cwd"
        ;;
    line\ *)
        line=${record#line }
        if [ "$first_line" = yes ]; then
            first_line=no
            for start in "${!not_commands[@]}"; do
                [[ $line == "$start"* ]] || continue
                skipped=${not_commands[$start]}
                met["not_commands $start"]=1
                echo "not a command (README.md:$at): $line -- $skipped"
            done
        fi
        [ -n "$skipped" ] || run_line "$line" "$at"
        ;;
    esac
done <<<"$blocks"

((commands_run > 0)) || fail "no command found in README.md"
for table in not_commands not_run status_of opens_window prints_block; do
    declare -n entries=$table
    for key in "${!entries[@]}"; do
        [ -n "${met["$table $key"]-}" ] || fail "$table: \"$key\" is in no command block of README.md"
    done
    unset -n entries
done
pass "$commands_run commands of README.md run as written, in $homes fresh homes"
