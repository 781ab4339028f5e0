#!/usr/bin/env bash
# Checks Quillbox as a user installs it, without touching this machine: the install rules give a
# valid menu entry, icons and AppStream description; the Debian package is unpacked into a
# throw-away root and looked over by lintian (reported, not judged); and the program started by
# its menu entry's Exec line, with a fresh home, keeps its data in the user's data folder and
# ends cleanly on SIGTERM.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

deb=$("$root/scripts/package.sh" | tail -n 1)
echo "-- package $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends

echo "-- cmake --install"
DESTDIR="$work/local" cmake --install "$build" --prefix /usr/local >/dev/null
for path in bin/quillbox share/applications share/metainfo share/icons/hicolor/256x256/apps; do
    [[ -e "$work/local/usr/local/$path" ]] || fail "cmake --install left out $path"
done

echo "-- unpacked into a throw-away root"
dpkg -x "$deb" "$work/root"
usr="$work/root/usr"
desktop=$(ls "$usr"/share/applications/*.desktop)
metainfo=$(ls "$usr"/share/metainfo/*.metainfo.xml)
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"
icons=$(ls "$usr"/share/icons/hicolor/*/apps/*.png | wc -l)
((icons >= 8)) || fail "only $icons icons in the hicolor theme"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -e "$usr/share/icons/hicolor/48x48/apps/$icon.png" ]] || fail "no 48x48 icon named $icon"

echo "-- lintian (reported only)"
lintian --tag-display-limit 0 --display-info "$deb" 2>&1 | grep -v "running with root privileges" || true

echo "-- the menu entry's Exec line, started with a fresh home"
home="$work/home"
runtime="$work/run"
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"
command=$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ *%[a-zA-Z]//g')
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$runtime" \
    PATH="$usr/bin:$PATH" QT_QPA_PLATFORM=offscreen sh -c "exec $command" &
pid=$!
data="$home/.local/share/quillbox/data/data.db"
for _ in $(seq 600); do
    [[ -s "$data" ]] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before it made $data"
    sleep 0.1
done
[[ -s "$data" ]] || { kill -KILL "$pid"; fail "no $data after 60 s"; }
[[ ! -e "$usr/bin/data" ]] || fail "the installed program made data beside itself"
[[ $(stat -c %a "$(dirname "$data")") == 700 ]] || fail "the data folder is open to other users"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
((status == 0)) || fail "the program ended with status $status on SIGTERM"
[[ -s "$home/Documents/softcfg/cfg.ini" ]] || fail "the settings were not saved on SIGTERM"
echo "made $data, ended cleanly on SIGTERM"
