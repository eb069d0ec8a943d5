#!/usr/bin/env bash
# Installs Velto's desktop entry for the current user, so the desktop hands
# velto:// links (the browser sign-in's callback) to it. With a path, the
# entry starts that binary (a development build); otherwise `velto` on PATH.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
binary="${1:-velto}"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
if [ "$binary" != "velto" ]; then
    binary="$(realpath -m "$binary")"
fi
# Quote the path for the Exec key: it may hold spaces.
escaped=$(printf '%s' "$binary" | sed 's/\\/\\\\\\\\/g; s/"/\\\\"/g')
sed "s|^Exec=velto %u$|Exec=\"${escaped}\" %u|" "$here/app.velto.Velto.desktop" > "$apps/app.velto.Velto.desktop"
if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$apps" || true
fi
echo "Installed $apps/app.velto.Velto.desktop (Exec: $binary)"
