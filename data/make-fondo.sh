#!/usr/bin/env bash
# Draws the background picture of the test documents, "Vexamo fondo.jpg": a page outline, a
# ticked circle and three answer lines over a soft gradient. The export washes it out itself.
#   data/make-fondo.sh [output]   (ImageMagick)
set -euo pipefail
out="${1:-$(dirname "$0")/Vexamo fondo.jpg}"
convert -size 488x634 gradient:'#dbe9f7-#f7efd9' \
  -fill none -stroke '#2b5c8a' -strokewidth 14 -draw "circle 244,300 244,120" \
  -stroke '#3f8f4f' -strokewidth 30 \
  -draw "stroke-linejoin round stroke-linecap round polyline 150,300 225,385 350,215" \
  -stroke '#8a2b2b' -strokewidth 6 \
  -draw "line 60,540 428,540" -draw "line 60,570 428,570" -draw "line 60,600 300,600" \
  -stroke '#2b5c8a' -strokewidth 4 -draw "roundrectangle 20,20 468,614 30,30" \
  -strip -quality 80 "$out"
