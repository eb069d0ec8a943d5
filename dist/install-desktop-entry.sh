#!/usr/bin/env bash
# Installs Velto's desktop entry and icon for the current user, so the desktop
# hands velto:// links (the browser sign-in's callback) to it and lists it
# among the applications. With a path, the entry starts that binary (a
# development build); otherwise `velto` as found on PATH now.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
binary="${1:-velto}"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
apps="$data/applications"
icons="$data/icons/hicolor/scalable/apps"
mkdir -p "$apps" "$icons"

# xdg-open without a desktop environment (xdg-utils 1.1) takes the Exec line's
# first word as the program, quotes included, and splits the rest at spaces;
# so the program is written bare, and one whose path would need quoting is
# reached through a link at a plain path.
plain='^[A-Za-z0-9_./+-]+$'
# The desktop (GLib, which GNOME's application grid reads) ignores an entry
# whose program is not on its own PATH, which may not be this shell's: the
# entry names the program by its full path.
if [ "$binary" = "velto" ]; then
    if ! binary="$(command -v velto)" || [ "${binary#/}" = "$binary" ]; then
        echo "Can't install the desktop entry: velto is not on PATH; give the path to the program." >&2
        exit 1
    fi
fi
binary="$(realpath -m "$binary")"
if [[ ! "$binary" =~ $plain ]]; then
    link="$data/velto/bin/velto"
    mkdir -p "$(dirname "$link")"
    ln -sfn "$binary" "$link"
    binary="$link"
fi
if [[ ! "$binary" =~ $plain ]]; then
    echo "Can't install the desktop entry: $binary has characters the desktop can't start." >&2
    exit 1
fi

# Written beside the entry and renamed over it: a link at the entry's path is
# replaced, never written through.
entry="$(mktemp "$apps/.app.velto.Velto.desktop.XXXXXX")"
trap 'rm -f -- "$entry"' EXIT
sed "s|^Exec=velto %u$|Exec=${binary} %u|" "$here/app.velto.Velto.desktop" > "$entry"
chmod 644 "$entry"
mv -fT -- "$entry" "$apps/app.velto.Velto.desktop"
icon="$(mktemp "$icons/.velto.svg.XXXXXX")"
trap 'rm -f -- "$entry" "$icon"' EXIT
cat "$here/velto.svg" > "$icon"
chmod 644 "$icon"
mv -fT -- "$icon" "$icons/velto.svg"
if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$apps" || true
fi
if command -v gtk-update-icon-cache >/dev/null && [ -f "$data/icons/hicolor/index.theme" ]; then
    gtk-update-icon-cache -q "$data/icons/hicolor" || true
fi
echo "Installed $apps/app.velto.Velto.desktop (Exec: $binary)"
