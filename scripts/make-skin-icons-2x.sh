#!/usr/bin/env bash
# Draws the "@2x" pictures of the navigation and editor tool icons (twice the size of the
# picture beside them, same layout of states), which the skin's image loader picks on screens
# scaled above 1. Drawn, not enlarged: an enlarged icon is as soft as the one Qt scales itself.
# Needs ImageMagick and fonts-noto-cjk. Run from anywhere; writes into resources/skin.
set -euo pipefail
skin="$(cd "$(dirname "$0")/.." && pwd)/resources/skin/QvAudio"
font=Noto-Sans-CJK-SC-Bold
grey='#737374'
ink='#5F5F5F'
dark='#181819'
blue='#2D7FF9'

# A tool of the navigation: an outlined square with the tool's character, then the same filled.
nav() {
  convert -size 36x72 xc:none \
    -fill none -stroke "$grey" -strokewidth 2 -draw "roundrectangle 3,3 32,32 7,7" \
    -fill "$blue" -stroke none -draw "roundrectangle 2,38 33,69 8,8" \
    -font "$font" -pointsize 22 -gravity center -stroke none \
    -fill "$ink" -annotate +0-18 "$1" -fill white -annotate +0+18 "$1" \
    "PNG32:$skin/MainWnd/icon/$2@2x.png"
}
nav 录 icon_audio_to_text
nav 文 icon_doc_translate
nav 识 icon_image_ocr_to_text
nav 图 icon_image_translate
nav 列 icon_task_center
nav 配 icon_text_to_audio
nav 译 icon_text_translate
nav 箱 icon_tool_box
nav 视 icon_video_dubbing
nav 音 icon_video_to_audio
nav 字 icon_video_to_text

# One 32x32 state of a small tool icon: draw primitives in the given colour.
# The size is $size (32 unless set); the primitives are laid out on 32 and scaled to it.
state() {
  local colour=$1 k
  shift
  k=$(echo "scale=4; ${size:-32} / 32" | bc)
  convert -size "${size:-32}x${size:-32}" xc:none -affine "$k,0,0,$k,0,0" -fill "$colour" \
    -stroke none "$@" PNG32:-
}
# The sound waves are filled ring pieces: ImageMagick closes a stroked open arc with a chord.
speaker() {
  state "$1" -draw "polygon 1,12 7,12 14,5 15,5 15,27 14,27 7,20 1,20" \
    -draw "path 'M 20.69,10.41 A 7.3,7.3 0 0,1 20.69,21.59 L 19.02,19.60 A 4.7,4.7 0 0,0 19.02,12.40 Z'" \
    -draw "path 'M 22.63,5.11 A 13.3,13.3 0 0,1 22.63,26.89 L 21.14,24.76 A 10.7,10.7 0 0,0 21.14,7.24 Z'"
}
pause() { state "$1" -draw "roundrectangle 8,6 13,25 2,2" -draw "roundrectangle 18,6 23,25 2,2"; }
chevron() {
  state "$1" -fill none -stroke "$1" -strokewidth 2.6 -draw "stroke-linecap round" \
    -draw "stroke-linejoin round" -draw "polyline 7.5,20 16,11.5 24.5,20"
}
stack() { convert "$1" "$2" -background none -append "PNG32:$3"; }

image="$skin/MainWnd/body/PageTextToAudio/image"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
speaker "$dark" >"$tmp/sd.png"
speaker "$blue" >"$tmp/sb.png"
stack "$tmp/sd.png" "$tmp/sb.png" "$image/icon_try_listen_short_text@2x.png"
pause "$dark" >"$tmp/pd.png"
pause "$blue" >"$tmp/pb.png"
stack "$tmp/pd.png" "$tmp/pb.png" "$image/icon_insert_pause@2x.png"
# The 20x20 icons of the big listen button: the speaker, and the stop sign while it plays.
size=40 speaker "$blue" >"$image/icon_try_listen@2x.png"
convert -size 40x40 xc:none -fill none -stroke "$blue" -strokewidth 3.4 \
  -draw "circle 19.5,19.5 19.5,3.5" -fill "$blue" -stroke none \
  -draw "roundrectangle 14,14 25,25 2,2" "PNG32:$image/icon_try_listen_stop@2x.png"
chevron "$grey" >"$tmp/cg.png"
chevron "$blue" >"$tmp/cb.png"
stack "$tmp/cg.png" "$tmp/cb.png" "$skin/Public/new_icon_down@2x.png"
convert "$tmp/cg.png" -flip "$tmp/ug.png"
convert "$tmp/cb.png" -flip "$tmp/ub.png"
stack "$tmp/ug.png" "$tmp/ub.png" "$skin/Public/new_icon_up@2x.png"

# The channel's logo ("Vuzad 配音" beside its blue square) and the 新 badge of the voice cards,
# drawn at twice the size of the pictures beside them.
convert -size 336x66 xc:none -fill "$blue" -draw "roundrectangle 0,0 65,65 12,12" \
  -font "$font" -gravity West -fill white -pointsize 44 -annotate +17+0 V \
  -fill "$dark" -pointsize 36 -annotate +80+0 "Vuzad 配音" \
  "PNG32:$skin/ChannelImage/qvdx/logo@2x.png"
convert -size 50x50 xc:none -fill '#FF5F57' -draw "roundrectangle 2,8 47,42 17,17" \
  -font "$font" -gravity center -fill white -pointsize 26 -annotate +0+0 新 \
  "PNG32:$skin/SelectAnchorWnd/new@2x.png"
