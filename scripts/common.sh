# Shared by scripts/run and scripts/test: install what is missing, then configure and build.
set -euo pipefail

VELTO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELTO_BUILD="${VELTO_BUILD:-$VELTO_ROOT/build}"

velto_install_packages() {
    local wanted p missing=()
    local -A installed=()
    wanted=$(grep -v '^#' "$VELTO_ROOT/scripts/packages.txt" | tr -s ' \n' ' ')
    # One query for every package: each dpkg-query start reads the whole
    # status database, which cost seconds when asked once per package.
    # Names dpkg has never heard of are reported on stderr and left out.
    while read -r p status; do
        [ "$status" = installed ] && installed[$p]=1
    done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' $wanted 2>/dev/null || true)
    for p in $wanted; do
        [ -n "${installed[$p]:-}" ] || missing+=("$p")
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
        # VELTO_CMAKE_ARGS: more cache entries for a fresh build folder.
        # shellcheck disable=SC2086
        cmake -S "$VELTO_ROOT" -B "$VELTO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$type" ${VELTO_CMAKE_ARGS:-}
    fi
    cmake --build "$VELTO_BUILD" --parallel "$(nproc)"
}

# Runs the built tests as CI does: offscreen, as many at once as this
# process may use cores, five minutes at most each. Extra arguments go to
# ctest.
velto_ctest() {
    (cd "$VELTO_BUILD" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@")
}
