#!/usr/bin/env bash
# Installs the Debian packages Quillbox needs; does nothing when they are all there.
set -euo pipefail
packages=(
    build-essential cmake pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-webengine-dev libgl-dev
    libsqlcipher-dev sqlcipher libargon2-dev argon2 dbus
    libzxcvbn-dev diceware
    libgtest-dev libgmock-dev libbenchmark-dev libxcb1-dev
    clang libclang-rt-14-dev
    fonts-noto-cjk xvfb xauth xclip imagemagick ccache dbus
    qt6-translations-l10n
    libcsv-dev keepassxc
    desktop-file-utils appstream lintian dpkg-dev file
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
