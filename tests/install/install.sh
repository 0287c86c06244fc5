#!/usr/bin/env bash
# cmake --install into a user prefix (~/.local, beside the platform home):
# what goes where, the launchers preparing the home, installing twice and
# over an older install keeping the user's settings and drive table, and
# the install's own uninstall command removing what it wrote, refusing what
# is not its own, and leaving them.
source "$(dirname "$0")/common.sh"

prefix="$HOME/.local"
tools="$prefix/libexec/ripstation"
manifest="$scratch/manifest"

install_into "$prefix" "$manifest"
check "launchers and nothing else in bin" [ "$(ls "$prefix/bin" | tr '\n' ' ')" = "ripstation ripstation-setup " ]
for program in ripstatn setup cdda.exe l3enc.exe command.com mkcdimage cdplayer ripstation-home; do
    check "$program in the private folder" [ -x "$tools/$program" ]
done
if command -v desktop-file-validate >/dev/null; then
    check "the desktop entries are valid" desktop-file-validate "$prefix"/share/applications/*.desktop
else
    echo "desktop-file-validate is not installed: the entries' keys are not checked"
fi
check "the entry's name" grep -qx 'Name=Ripstation' "$prefix/share/applications/ripstation.desktop"
check "the setup entry's name" grep -qx 'Name=Ripstation Setup' "$prefix/share/applications/ripstation-setup.desktop"
for launcher in ripstation ripstation-setup; do
    check "$launcher is executable" [ -x "$prefix/bin/$launcher" ]
    entry="$prefix/share/applications/$launcher.desktop"
    check "$launcher.desktop starts $prefix/bin/$launcher" grep -qxF "Exec=\"$prefix/bin/$launcher\"" "$entry"
    check "$launcher.desktop has its icon" grep -qx "Icon=$launcher" "$entry"
    check "$launcher.desktop is a desktop entry" [ "$(head -n 1 "$entry")" = "[Desktop Entry]" ]
    for size in 16 22 24 32 48 64 128 256; do
        check "$launcher icon ${size}x$size" [ -s "$prefix/share/icons/hicolor/${size}x$size/apps/$launcher.png" ]
    done
done
for page in ripstation ripstation-setup ripstation-cdda ripstation-l3enc ripstation-command ripstation-mkcdimage \
            ripstation-cdplayer; do
    check "manual page $page" zgrep -q '^\.TH' "$prefix/share/man/man1/$page.1.gz"
done
check "the manual page of cdda.exe is made from its --help" zgrep -qF 'reads one track of an audio CD' \
    "$prefix/share/man/man1/ripstation-cdda.1.gz"
zgrep -lF "$build_dir" "$prefix"/share/man/man1/* && fail "a manual page names the build folder"
while IFS= read -r file; do
    [[ $file == "$prefix"/* ]] || fail "$file installed outside the prefix"
    [[ $file != "$platform_home"/* ]] || fail "$file installed into the platform home"
done <"$manifest"
pass "layout of the install"

# A prefix with characters a desktop entry's Exec must escape.
odd="$scratch/odd \$prefix 100%"
install_into "$odd" "$scratch/odd-manifest"
check "Exec escapes the dollar and the percent sign" \
    grep -qxF "Exec=\"$scratch/odd \\\\\$prefix 100%%/bin/ripstation\"" "$odd/share/applications/ripstation.desktop"
if command -v desktop-file-validate >/dev/null; then
    check "the entries of the odd prefix are valid" desktop-file-validate "$odd"/share/applications/*.desktop
fi
check "the launcher of the odd prefix runs" "$odd/bin/ripstation" --help
pass "a prefix whose name needs escaping in the desktop entries"

# First use: the launcher lays out the home and starts the program in c:\ripstatn.
check "no home before the first start" [ ! -e "$platform_home" ]
check_launcher_starts "$prefix/bin/ripstation-setup" setup "$tools"
check "c:\\windows\\temp" [ -d "$platform_home/drive_c/windows/temp" ]
check "c:\\cdda\\cdda.exe is the installed tool" [ "$(readlink -f "$platform_home/drive_c/cdda/cdda.exe")" = "$tools/cdda.exe" ]
check "c:\\l3enc\\l3enc.exe is the installed tool" [ "$(readlink -f "$platform_home/drive_c/l3enc/l3enc.exe")" = "$tools/l3enc.exe" ]
check "c: is drive_c" [ "$(readlink "$platform_home/dosdevices/c:")" = "../drive_c" ]
check_launcher_starts "$prefix/bin/ripstation" ripstatn "$tools"
pass "the launchers prepare the home and start the programs in the program folder"

# A home that cannot be made: without a desktop the launcher says why and
# starts nothing; on one the program shows why in its message box.
: >"$scratch/a file"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY RIPSTATION_HOME="$scratch/a file/home" QT_QPA_PLATFORM=offscreen \
    timeout 20 "$prefix/bin/ripstation-setup" >"$scratch/launcher.log" 2>&1 || status=$?
check "a launcher without a home fails (status $status)" [ "$status" = 1 ]
check "it names the home it cannot make" grep -qF "Cannot create the platform home $scratch/a file/home." \
    "$scratch/launcher.log"
shown=$(RIPSTATION_HOME="$scratch/a file/home" DISPLAY=:desktop QT_QPA_PLATFORM=offscreen RIPSTATION_STARTUP_PROBE=1 \
    timeout 20 "$prefix/bin/ripstation-setup" 2>/dev/null) || true
check "on a desktop the program shows why in its message box ($shown)" grep -qE '^shown [0-9]+ Ripstation vB Setup$' <<<"$shown"
pass "a launcher that cannot prepare the home says so"

# The user's settings and drive table.
printf '"c:\\cdda"\r\n"c:\\l3enc"\r\n"c:\\mp3"\r\n"e: [Audio CD]"\r\n0\r\n1\r\n9\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n' \
    >"$program_folder/ripstatn.cfg"
printf '"c:\\windows\\temp"\r\n0\r\n' >"$program_folder/ripstemp.cfg"
mkdir -p "$HOME/Music" "$HOME/discs"
: >"$HOME/discs/album.cue"
ln -s "$HOME/discs/album.cue" "$platform_home/dosdevices/e:"
ln -s "$HOME/Music" "$platform_home/dosdevices/m:"
rm "$platform_home/dosdevices/z:"
users_home=$(snapshot "$platform_home")

install_into "$prefix" "$manifest"
check "installing twice keeps the home" [ "$(snapshot "$platform_home")" = "$users_home" ]
check_launcher_starts "$prefix/bin/ripstation" ripstatn "$tools"
check "a start after the second install keeps the home" [ "$(snapshot "$platform_home")" = "$users_home" ]
pass "installing twice"

# An older install: every installed file older and different.
installed=$(xargs -d '\n' md5sum <"$manifest")
while IFS= read -r file; do
    printf 'older\n' >"$file"
    touch -d '2001-01-01' "$file"
done <"$manifest"
install_into "$prefix" "$manifest"
check "an install over an older one replaces every file" [ "$(xargs -d '\n' md5sum <"$manifest")" = "$installed" ]
check "an install over an older one keeps the home" [ "$(snapshot "$platform_home")" = "$users_home" ]
pass "installing over an older install"

# What the uninstall refuses, removing nothing each time: no record, a
# record naming a path outside the prefix, and a file that a Debian package
# owns (a stand-in for dpkg -S says so).
uninstall="$tools/ripstation-uninstall"
record="$prefix/lib/ripstation/installed-files"
real_prefix=$(cd "$prefix" && pwd -P)
cp "$record" "$scratch/record"
: >"$scratch/outside"
mkdir -p "$scratch/dpkg"
printf '#!/bin/sh\n[ "$1" = -S ] && echo "ripstation: $2"\n' >"$scratch/dpkg/dpkg"
chmod +x "$scratch/dpkg/dpkg"
for fault in "no record" "a path leading out" "an absolute path" "a package's file"; do
    cp "$scratch/record" "$record"
    search_path=$PATH
    case $fault in
        "no record") rm "$record"
            expected="there is no record of an install in $real_prefix ($real_prefix/lib/ripstation/installed-files is missing)" ;;
        "a path leading out") echo "share/../../../outside" >>"$record"
            expected="names share/../../../outside, which is not inside $real_prefix" ;;
        "an absolute path") echo "$scratch/outside" >>"$record"
            expected="names $scratch/outside, which is not inside $real_prefix" ;;
        "a package's file") search_path="$scratch/dpkg:$PATH"
            expected="$real_prefix/libexec/ripstation/ripstatn belongs to the Debian package ripstation" ;;
    esac
    before=$(snapshot "$prefix")
    status=0
    PATH=$search_path "$uninstall" >"$scratch/uninstall.log" 2>&1 || status=$?
    check "$fault: the uninstall fails (status $status)" [ "$status" = 1 ]
    check "$fault: it says why" grep -qF "$expected" "$scratch/uninstall.log"
    check "$fault: it says it removed nothing" grep -qF "; nothing was removed." "$scratch/uninstall.log"
    check "$fault: it removes nothing" [ "$(snapshot "$prefix")" = "$before" ]
    check "$fault: it leaves the file outside" [ -e "$scratch/outside" ]
done
cp "$scratch/record" "$record"
pass "the uninstall refuses a record that is not its install's and a package's files"

check_uninstall "$prefix" "$manifest"
check "uninstalling leaves the home" [ "$(snapshot "$platform_home")" = "$users_home" ]
check "it names the home that stays" grep -qF "stay in $platform_home;" "$scratch/uninstall.log"
pass "uninstalling by the install's own command"
