#!/bin/sh
# Draws the main window's three 32 x 32 icons with ImageMagick. The PNGs are
# kept in the tree; run this again only to change the artwork.
set -e
cd "$(dirname "$0")"

# A silver disc with a rainbow sheen and the hole in the middle.
disc() {
    convert -size 32x32 xc:none \
        -fill '#7f7f7f' -draw 'circle 15.5,15.5 15.5,1' \
        -fill '#d8d8e0' -draw 'circle 15.5,15.5 15.5,2' \
        -fill '#b8d8f0' -draw 'path "M 15.5,15.5 L 3,6 A 15,15 0 0,1 13,2 Z"' \
        -fill '#f0d8a8' -draw 'path "M 15.5,15.5 L 28,25 A 15,15 0 0,1 18,29 Z"' \
        -fill '#a0a0a8' -draw 'circle 15.5,15.5 15.5,10.5' \
        -fill '#e8e8e8' -draw 'circle 15.5,15.5 15.5,12' \
        -fill none -stroke '#606060' -draw 'circle 15.5,15.5 15.5,12.5' \
        -stroke none -fill '#c0c0c0' -draw 'circle 15.5,15.5 15.5,13.5' \
        "$1"
}

disc ripstatn.png
# The program: a disc with a note on it.
convert ripstatn.png \
    -fill '#000080' -draw 'ellipse 21,25 3.5,2.5 0,360' \
    -draw 'rectangle 23.5,12 24.5,25' \
    -draw 'polygon 24.5,12 30,15 30,18 24.5,15' \
    -strip ripstatn.png

disc trackinfo.png
# Track Info: a blue "i" on the disc.
convert trackinfo.png \
    -fill '#0000c0' -stroke white -strokewidth 1 -draw 'circle 22.5,22.5 22.5,14.5' \
    -stroke none -fill white -draw 'rectangle 21.5,21 23.5,27' -draw 'circle 22.5,18 22.5,16.8' \
    -strip trackinfo.png

disc cdplayer.png
# Win CD-Player: a green play sign on the disc.
convert cdplayer.png \
    -fill '#008000' -stroke white -strokewidth 1 -draw 'polygon 16,14 30,22 16,30' \
    -strip cdplayer.png

disc cderror.png
# The CD error window: a red cross on the disc.
convert cderror.png \
    -fill '#c00000' -stroke white -strokewidth 1 -draw 'circle 22.5,22.5 22.5,14.5' \
    -stroke white -strokewidth 2 -draw 'line 19,19 26,26' -draw 'line 26,19 19,26' \
    -strip cderror.png
