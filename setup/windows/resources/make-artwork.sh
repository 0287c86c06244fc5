#!/bin/sh
# Draws the setup program's artwork with ImageMagick: the 32 x 32 window
# icon and the 54 x 54 emblem of the bottom strip. The PNGs are kept in the
# tree; run this again only to change the artwork.
set -e
cd "$(dirname "$0")"
. ../../../packaging/icons/disc.sh

# The window icon: the icons' disc (packaging/icons/disc.sh), without the
# ring round its hole, with a blue spanner across it.
convert -size 32x32 xc:none -draw "$(window_disc plain)" \
    -stroke '#000080' -strokewidth 4 -draw 'line 9,25 22,12' \
    -stroke none -fill '#000080' -draw 'circle 24,10 24,4.5' \
    -fill '#d8d8e0' -draw 'polygon 24,10 27,4 30,7' \
    -strip setup.png

# The emblem: a disc turning into a wave, on a navy tile with a light edge.
convert -size 54x54 xc:'#000080' \
    -fill none -stroke '#c0c0c0' -strokewidth 2 -draw 'rectangle 1,1 52,52' \
    -stroke none -fill '#d8d8e0' -draw 'circle 20,27 20,9' \
    -fill '#b8d8f0' -draw 'path "M 20,27 L 6,15 A 18,18 0 0,1 18,9 Z"' \
    -fill '#f0d8a8' -draw 'path "M 20,27 L 33,40 A 18,18 0 0,1 22,45 Z"' \
    -fill '#000080' -draw 'circle 20,27 20,23' \
    -fill none -stroke '#ffff00' -strokewidth 2 \
    -draw 'path "M 34,27 Q 37,17 40,27 T 46,27 T 52,27"' \
    -strip emblem.png
