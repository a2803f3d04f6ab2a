# shellcheck shell=bash
# Sourced by the run, test and bench scripts: installs the Debian packages a
# fresh machine lacks (as root, or through sudo) and builds with a preset.

Root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages to build and run the viewer, its headless screenshot and its tests.
# shellcheck disable=SC2034 # used by the scripts that source this one
BuildPackages=(cmake g++ make libglut-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
               libgtest-dev libbenchmark-dev libx11-dev libxtst-dev libpng-dev libcairo2-dev pkg-config xvfb)

# Installs whichever of the named packages are missing.
Need() {
    if ! command -v dpkg-query >/dev/null; then
        echo "pathwick: this script installs Debian packages; on this system install: $*" >&2
        exit 1
    fi
    local Missing=() Package
    for Package in "$@"; do
        dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q 'install ok installed' || Missing+=("$Package")
    done
    [ ${#Missing[@]} -eq 0 ] && return 0
    local Sudo=()
    if [ "$(id -u)" != 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "pathwick: missing packages: ${Missing[*]}" >&2
            echo "pathwick: there is no sudo; as root run: apt-get install ${Missing[*]}" >&2
            exit 1
        fi
        Sudo=(sudo)
    fi
    echo "pathwick: installing ${Missing[*]}" >&2
    if ! { "${Sudo[@]}" apt-get update -qq &&
           DEBIAN_FRONTEND=noninteractive "${Sudo[@]}" apt-get install -y -qq --no-install-recommends "${Missing[@]}" >&2; }; then
        echo "pathwick: could not install: ${Missing[*]}" >&2
        exit 1
    fi
}

# Configures and builds one preset quietly, after a line that says so and how
# long it took from scratch in a measured run ($2); shows the log if it fails.
# CMake reads the presets from the current directory, so this runs in the root.
Build() {
    local Preset=$1 Log
    echo "pathwick: building with the $Preset preset${2:+ ($2)}" >&2
    Log=$(mktemp)
    if ! (cd "$Root" && cmake --preset "$Preset" && cmake --build --preset "$Preset" -j "$(nproc)") >"$Log" 2>&1; then
        cat "$Log" >&2
        rm -f "$Log"
        echo "pathwick: the $Preset build failed" >&2
        exit 1
    fi
    rm -f "$Log"
}
