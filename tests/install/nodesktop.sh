# The launchers and the window programs started with no desktop to show
# their windows on: each says so in one line and ends with status 1, rather
# than Qt's abort. Over the finished build, the launchers laid out as an
# install lays them out (bin/ beside libexec/ripstation).
source "$(dirname -- "${BASH_SOURCE[0]}")/common.sh"

mkdir -p "$scratch/prefix/bin" "$scratch/prefix/libexec" "$scratch/runtime"
chmod 700 "$scratch/runtime"
ln -s "$build_dir/bin" "$scratch/prefix/libexec/ripstation"
install -m 755 "$build_dir/packaging/launchers/ripstation" "$build_dir/packaging/launchers/ripstation-setup" "$scratch/prefix/bin/"

# An X display number with no server: neither its socket file nor its
# abstract socket is there.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || grep -qF "@/tmp/.X11-unix/X$display" /proc/net/unix 2>/dev/null; do
    display=$((display + 1))
done

# program | what the user runs
programs=(
    "ripstation|$scratch/prefix/bin/ripstation"
    "ripstation-setup|$scratch/prefix/bin/ripstation-setup"
    "ripstation|$build_dir/bin/ripstatn"
    "ripstation-setup|$build_dir/bin/setup"
    "cdplayer|$build_dir/bin/cdplayer"
)
# situation | the display variables | what the line names
situations=(
    "no display at all||DISPLAY and WAYLAND_DISPLAY are not set"
    "a display with no server|DISPLAY=:$display|the display :$display (DISPLAY) cannot be opened"
    "a Wayland display with no server|WAYLAND_DISPLAY=wayland-none|the Wayland display wayland-none (WAYLAND_DISPLAY) cannot be opened"
)

for program in "${programs[@]}"; do
    name=${program%%|*} command=${program#*|}
    for situation in "${situations[@]}"; do
        IFS='|' read -r what variables reason <<<"$situation"
        status=0
        # shellcheck disable=SC2086 # the variables are NAME=VALUE words
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$scratch/runtime" \
            RIPSTATION_HOME="$scratch/home" $variables \
            timeout 20 "$command" >"$scratch/out" 2>"$scratch/err" || status=$?
        check "$command, $what: status 1, not $status ($(cat "$scratch/err"))" [ "$status" = 1 ]
        check "$command, $what: one line on standard error: $(cat "$scratch/err")" [ "$(wc -l <"$scratch/err")" = 1 ]
        check "$command, $what: nothing on standard output" [ ! -s "$scratch/out" ]
        expected="$name needs a desktop (X11 or Wayland) to show its windows: $reason."
        check "$command, $what: says \"$expected\", not \"$(cat "$scratch/err")\"" grep -qF -- "$expected" "$scratch/err"
    done
done
pass "without a desktop the launchers and the programs say so in one line and end with status 1"
