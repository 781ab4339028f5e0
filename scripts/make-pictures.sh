#!/usr/bin/env bash
# Makes the pictures that are derived from the project's own art (ImageMagick): the message-box
# icons at single and double size, and the double-size welcome picture for screens that scale
# by two. Run it after changing the art; its output is kept in resources/images.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
images=$root/resources/images
sans=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
serif=/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf

for s in 1 2; do
    suffix=""
    [[ $s == 2 ]] && suffix="@2x"
    n=$((32 * s))
    circle="circle $((16 * s)),$((16 * s)) $((16 * s)),$((1 * s))"
    convert -size ${n}x${n} xc:none -fill '#E8A317' -stroke '#B57B0A' -strokewidth $s \
        -draw "polygon $((16 * s)),$((2 * s)) $((31 * s)),$((29 * s)) $((1 * s)),$((29 * s))" \
        -stroke none -fill white -font "$sans" -pointsize $((20 * s)) -gravity center \
        -annotate +0+$((3 * s)) '!' -depth 8 +repage "PNG32:$images/msg-warning$suffix.png"
    convert -size ${n}x${n} xc:none -fill '#2F6FB5' -stroke '#1F4F85' -strokewidth $s \
        -draw "$circle" -stroke none -fill white -font "$sans" -pointsize $((21 * s)) \
        -gravity center -annotate +0+0 '?' -depth 8 +repage "PNG32:$images/msg-question$suffix.png"
    convert -size ${n}x${n} xc:none -fill '#2F6FB5' -stroke '#1F4F85' -strokewidth $s \
        -draw "$circle" -stroke none -fill white -font "$serif" -pointsize $((21 * s)) \
        -gravity center -annotate +0+0 'i' -depth 8 +repage "PNG32:$images/msg-information$suffix.png"
    convert -size ${n}x${n} xc:none -fill '#C8372D' -stroke '#8E231B' -strokewidth $s \
        -draw "$circle" -stroke white -strokewidth $((3 * s)) \
        -draw "line $((10 * s)),$((10 * s)) $((22 * s)),$((22 * s))" \
        -draw "line $((22 * s)),$((10 * s)) $((10 * s)),$((22 * s))" -depth 8 +repage \
        "PNG32:$images/msg-critical$suffix.png"
done

convert "$images/welcome.jpg" -filter Lanczos -resize 200% -quality 92 "$images/welcome@2x.jpg"
