#!/bin/sh
# Draws the two icons with ImageMagick (the desktop disc of disc.sh under
# each program's own mark), four times as large, and scales them to the
# hicolor theme's sizes. The PNGs are kept in the tree; run this again only
# to change the artwork.
set -e
cd "$(dirname "$0")"
. ./disc.sh
for icon in ripstation ripstation-setup; do
    convert -size 1024x1024 xc:none -draw "$(desktop_disc)" -draw "$(cat "$icon.mvg")" "/tmp/$icon.$$.png"
    for size in 16 22 24 32 48 64 128 256; do
        mkdir -p "$size"
        convert "/tmp/$icon.$$.png" -filter Lanczos -resize "${size}x${size}" -strip "$size/$icon.png"
    done
    rm -f "/tmp/$icon.$$.png"
done
