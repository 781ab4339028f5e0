#!/usr/bin/env bash
# Installs what is missing, builds Quillbox and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Quillbox is a desktop program: without a display Qt can only abort, so say so before anything
# is installed or built.
no_display() {
    cat >&2 <<EOF
Quillbox is a desktop program and needs a display, but $1.
Start it from a terminal of a desktop session, or under a virtual display:
    xvfb-run -a bash $0
EOF
    exit 1
}
if [[ -z "${QT_QPA_PLATFORM:-}" ]]; then
    if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
        no_display "no display was found (DISPLAY and WAYLAND_DISPLAY are not set)"
    fi
    # A local X display is a socket; without it nothing answers there.
    if [[ -z "${WAYLAND_DISPLAY:-}" && "${DISPLAY:-}" =~ ^:([0-9]+)(\.[0-9]+)?$ &&
          ! -S /tmp/.X11-unix/X${BASH_REMATCH[1]} ]]; then
        no_display "no display answers at DISPLAY=$DISPLAY"
    fi
fi
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
exec "$root/build/quillbox" "$@"
