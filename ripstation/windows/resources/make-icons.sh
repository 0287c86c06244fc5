#!/bin/sh
# Draws the main window's three 32 x 32 icons with ImageMagick: each is the
# icons' disc (packaging/icons/disc.sh) with a mark of its own on it. The
# PNGs are kept in the tree; run this again only to change the artwork.
set -e
cd "$(dirname "$0")"
. ../../../packaging/icons/disc.sh

# icon FILE MARK...: the disc, then the mark drawn over it.
icon() {
    file=$1
    shift
    convert -size 32x32 xc:none -draw "$(window_disc)" "$file"
    convert "$file" "$@" -strip "$file"
}

# The program: a disc with a note on it.
icon ripstatn.png \
    -fill '#000080' -draw 'ellipse 21,25 3.5,2.5 0,360' \
    -draw 'rectangle 23.5,12 24.5,25' \
    -draw 'polygon 24.5,12 30,15 30,18 24.5,15'

# Track Info: a blue "i" on the disc.
icon trackinfo.png \
    -fill '#0000c0' -stroke white -strokewidth 1 -draw 'circle 22.5,22.5 22.5,14.5' \
    -stroke none -fill white -draw 'rectangle 21.5,21 23.5,27' -draw 'circle 22.5,18 22.5,16.8'

# Win CD-Player: a green play sign on the disc.
icon cdplayer.png \
    -fill '#008000' -stroke white -strokewidth 1 -draw 'polygon 16,14 30,22 16,30'

# The CD error window: a red cross on the disc.
icon cderror.png \
    -fill '#c00000' -stroke white -strokewidth 1 -draw 'circle 22.5,22.5 22.5,14.5' \
    -stroke white -strokewidth 2 -draw 'line 19,19 26,26' -draw 'line 26,19 19,26'
