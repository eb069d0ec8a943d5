# Shared by scripts/run and scripts/test: install what is missing, then configure and build.
set -euo pipefail

VELTO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELTO_BUILD="${VELTO_BUILD:-$VELTO_ROOT/build}"

velto_install_packages() {
    local wanted missing=()
    wanted=$(grep -v '^#' "$VELTO_ROOT/scripts/packages.txt" | tr -s ' \n' ' ')
    for p in $wanted; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

velto_build() {
    local type="${1:-RelWithDebInfo}"
    export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/velto-ccache}"
    if [ ! -f "$VELTO_BUILD/build.ninja" ]; then
        cmake -S "$VELTO_ROOT" -B "$VELTO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$type"
    fi
    cmake --build "$VELTO_BUILD" --parallel "$(nproc)"
}
