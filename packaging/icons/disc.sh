# The disc that Ripstation's icons are drawn on, in ImageMagick's drawing
# language (MVG): the scripts that draw the icons source this file and hand
# a disc to convert's -draw, then draw their own mark over it. It comes in
# two drawings, each made for its own grid, as a disc drawn for one size
# looks blurred at another:
#   window_disc   the windows' 32 x 32 icons, placed on the pixel grid;
#   desktop_disc  the desktop icons, 256 units drawn four times as large on
#                 a 1024-pixel canvas and scaled down to each theme size.

# window_disc [plain]: a silver disc with a rainbow sheen and the hole in
# the middle, in a light ring with a dark edge; "plain" leaves the ring out,
# for a mark that lies across the middle (setup's spanner).
window_disc() {
    cat <<'MVG'
fill '#7f7f7f' circle 15.5,15.5 15.5,1
fill '#d8d8e0' circle 15.5,15.5 15.5,2
fill '#b8d8f0' path 'M 15.5,15.5 L 3,6 A 15,15 0 0,1 13,2 Z'
fill '#f0d8a8' path 'M 15.5,15.5 L 28,25 A 15,15 0 0,1 18,29 Z'
fill '#a0a0a8' circle 15.5,15.5 15.5,10.5
MVG
    if [ "${1-}" != plain ]; then
        cat <<'MVG'
fill '#e8e8e8' circle 15.5,15.5 15.5,12
fill none stroke '#606060' circle 15.5,15.5 15.5,12.5
stroke none
MVG
    fi
    echo "fill '#c0c0c0' circle 15.5,15.5 15.5,13.5"
}

# desktop_disc: the same disc in the desktop icons' tones, with a highlight
# and a third sheen, the hole white.
desktop_disc() {
    cat <<'MVG'
push graphic-context
viewbox 0 0 1024 1024
affine 4 0 0 4 0 0
fill '#6f6f78' circle 128,128 128,8
fill '#d4d4dc' circle 128,128 128,14
fill '#e8e8f0' circle 118,116 118,30
fill '#b8d8f0' path 'M 128 128 L 30 56 A 114 114 0 0 1 104 16 Z'
fill '#f0d8a8' path 'M 128 128 L 226 200 A 114 114 0 0 1 152 240 Z'
fill '#d8f0c0' path 'M 128 128 L 238 110 A 114 114 0 0 1 236 150 Z'
fill '#a0a0a8' circle 128,128 128,88
fill '#e8e8ec' stroke '#606068' stroke-width 4 circle 128,128 128,98
fill '#ffffff' stroke '#808088' stroke-width 3 circle 128,128 128,115
pop graphic-context
MVG
}
