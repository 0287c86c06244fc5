# The Debian packages Ripstation needs, and the installing of those that are
# missing; sourced by scripts/run and scripts/test.

# What building and running Ripstation take.
run_packages=(
    # the compiler, CMake and pkg-config
    build-essential cmake pkg-config
    # Qt 6 (windows, Qt Test), libcdio and paranoia (CD-ROM drives, cdda.exe), LAME (l3enc.exe)
    qt6-base-dev libcdio-dev libcdio-paranoia-dev libmp3lame-dev
    # zlib's crc32 for the ripper's CRC of the audio
    zlib1g-dev
    # libxcb, with which the programs ask whether the X display answers before
    # they open a window
    libxcb1-dev
    # fontconfig, which the programs start reading on a thread of their own
    libfontconfig-dev
    # the CD player's sound, through PulseAudio or PipeWire's PulseAudio server
    libpulse-dev
    # the substitutes for the faces the windows were drawn for, which the window
    # tests also measure
    fonts-liberation fonts-urw-base35
    # the console windows' terminal
    xterm
)

# Installs with apt-get those of the named packages that are not installed,
# through sudo when not root; without sudo, says what to install as root.
install_missing_packages() {
    local package missing=() sudo=""
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "These packages are missing: ${missing[*]}. There is no sudo to install them with;" >&2
            echo "as root, run: apt-get install ${missing[*]}" >&2
            return 1
        fi
        sudo=sudo
    fi
    echo "Installing ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
