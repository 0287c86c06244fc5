#!/bin/sh
# Draws the About window's 32 x 32 icon with ImageMagick: an open book of
# two pages, the manual. The PNG is kept in the tree; run this again only
# to change the artwork.
set -e
cd "$(dirname "$0")"

convert -size 32x32 xc:none \
    -fill '#000080' -draw 'polygon 1,7 15,9 17,9 31,7 31,27 17,29 15,29 1,27' \
    -fill '#ffffff' -draw 'polygon 3,6 15,8 15,27 3,25' \
    -fill '#ffffe0' -draw 'polygon 17,8 29,6 29,25 17,27' \
    -stroke '#0000c0' -strokewidth 1 \
    -draw 'line 5,11 13,12' -draw 'line 5,14 13,15' -draw 'line 5,17 13,18' -draw 'line 5,20 13,21' \
    -draw 'line 19,12 27,11' -draw 'line 19,15 27,14' -draw 'line 19,18 27,17' -draw 'line 19,21 27,20' \
    -stroke none -fill '#808080' -draw 'rectangle 15,8 16,28' \
    -strip about.png
