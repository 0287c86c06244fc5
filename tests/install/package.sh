#!/usr/bin/env bash
# cpack -G DEB: the package builds beside a user install without touching
# that install's record, declares what it needs at run time, passes lintian,
# installs into a scratch root and its programs start there.
source "$(dirname "$0")/common.sh"

command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed"
user_prefix="$scratch/user prefix"
install_into "$user_prefix" "$scratch/user-manifest"
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB"; }
deb=$(ls "$scratch"/package/ripstation_*.deb)
pass "cpack -G DEB built $(basename "$deb")"

check_uninstall "$user_prefix" "$scratch/user-manifest"
pass "a user install made before the package uninstalls by its own record"

description=$(dpkg-deb -f "$deb" Description)
echo "Description: $description"
check "the synopsis" [ "$(head -n 1 <<<"$description")" = "turns tracks of an audio CD into MP3 files" ]
check "the description's first line" \
    [ "$(sed -n 2p <<<"$description")" = " Ripstation rips the tracks you choose from an audio CD (or a disc image) and" ]
grep -q ';' <<<"$description" && fail "a semicolon in the description"
pass "the package's description"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in 'libqt6widgets6[a-z0-9]*' 'libcdio[0-9]+[a-z0-9]*' 'libcdio-paranoia[0-9]+[a-z0-9]*' 'libmp3lame0[a-z0-9]*' \
              'libpulse0[a-z0-9]*' 'xterm' 'qt6-qpa-plugins'; do
    grep -qE "(^|, )$needed( \(|,|$)" <<<"$depends" || fail "the package does not depend on $needed"
done
# Every dependency names a package of this system, installed here.
for package in $(sed 's/ ([^)]*)//g; s/,/ /g; s/|/ /g' <<<"$depends"); do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
        || fail "the dependency $package is not an installed package"
done
pass "the package declares Qt 6 Widgets and its platform plugins, libcdio, libcdio-paranoia, libmp3lame, libpulse and xterm"

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/ripstation ./usr/bin/ripstation-setup ./usr/libexec/ripstation/ripstatn \
            ./usr/libexec/ripstation/setup ./usr/libexec/ripstation/cdda.exe ./usr/libexec/ripstation/l3enc.exe \
            ./usr/libexec/ripstation/command.com ./usr/libexec/ripstation/mkcdimage ./usr/libexec/ripstation/cdplayer \
            ./usr/share/applications/ripstation.desktop ./usr/share/applications/ripstation-setup.desktop \
            ./usr/share/icons/hicolor/48x48/apps/ripstation.png ./usr/share/man/man1/ripstation.1.gz \
            ./usr/share/doc/ripstation/changelog.gz ./usr/share/doc/ripstation/copyright; do
    grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
check "nothing but the launchers in /usr/bin" [ "$(grep -c '^\./usr/bin/.' <<<"$contents")" = 2 ]
grep -E 'ripstation-uninstall|installed-files|\.1$' <<<"$contents" \
    && fail "the package holds the user install's record, its uninstall command or an uncompressed manual page"
pass "the package's files"

# Every program stripped, and its debug symbols beside the package, found by
# its build ID.
dpkg-deb -x "$deb" "$scratch/unpacked"
programs=0
for program in "$scratch"/unpacked/usr/libexec/ripstation/*; do
    id=$(readelf --notes "$program" | sed -n 's/^ *Build ID: //p')
    check "$program has a build ID" [ -n "$id" ]
    readelf --sections "$program" | grep -qE ' \.(debug_info|symtab|comment) ' && fail "$program is not stripped"
    debug="$scratch/package/debug/.build-id/${id:0:2}/${id:2}.debug"
    readelf --sections "$debug" 2>/dev/null | grep -qF ' .debug_info ' || fail "no debug symbols for $program at $debug"
    programs=$((programs + 1))
done
check "eight programs ($programs)" [ "$programs" = 8 ]
pass "the programs are stripped, with their debug symbols kept apart"

if command -v lintian >/dev/null; then
    lintian --fail-on error,warning --pedantic -I "$deb" >"$scratch/lintian.log" 2>&1 \
        || { cat "$scratch/lintian.log" >&2; fail "lintian reports an error or a warning"; }
    cat "$scratch/lintian.log"
    pass "lintian finds neither an error nor a warning"
else
    echo "lintian is not installed: the package is not checked against Debian's policy"
fi

# A scratch root with an empty package database: the dependencies were
# checked against this system above.
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkg --root="$root" --log=/dev/null --force-not-root --force-script-chrootless --force-depends -i "$deb" \
    >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -i into the scratch root"; }
dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' ripstation | grep -q 'install ok installed' \
    || fail "the package is not installed in the scratch root"
check "the desktop entry starts /usr/bin/ripstation" \
    grep -qxF 'Exec="/usr/bin/ripstation"' "$root/usr/share/applications/ripstation.desktop"
pass "dpkg installs the package into a scratch root"

tools="$root/usr/libexec/ripstation"
for program in "$tools"/*; do
    if ldd "$program" | grep -q 'not found'; then
        ldd "$program" >&2
        fail "$program lacks a library"
    fi
done
for program in cdda.exe l3enc.exe command.com mkcdimage cdplayer ripstation-home; do
    RIPSTATION_HOME="$scratch/tool home" "$tools/$program" --help >"$scratch/help.txt" 2>&1 \
        || { cat "$scratch/help.txt" >&2; fail "$program --help"; }
    check "$program --help says how to call it" grep -qi 'usage' "$scratch/help.txt"
done
for launcher in ripstation ripstation-setup; do
    check "$launcher --help" "$root/usr/bin/$launcher" --help
done
check_launcher_starts "$root/usr/bin/ripstation-setup" setup "$tools"
check_launcher_starts "$root/usr/bin/ripstation" ripstatn "$tools"
pass "the programs start from the scratch root"

users_home=$(snapshot "$platform_home")
dpkg --root="$root" --log=/dev/null --force-not-root --force-script-chrootless -r ripstation >"$scratch/dpkg.log" 2>&1 \
    || { cat "$scratch/dpkg.log" >&2; fail "dpkg -r in the scratch root"; }
check "removing the package removes the programs" [ ! -e "$tools/ripstatn" ]
check "removing the package removes the launchers" [ ! -e "$root/usr/bin/ripstation" ]
check "removing the package leaves the home" [ "$(snapshot "$platform_home")" = "$users_home" ]
pass "dpkg removes the package"
