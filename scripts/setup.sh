# shellcheck shell=bash
# Sourced by the run, test and bench scripts: installs the Debian packages a
# fresh machine lacks (as root, or through sudo) and builds with a preset.

Root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages to build and run the viewer, its headless screenshot and its tests.
# shellcheck disable=SC2034 # used by the scripts that source this one
BuildPackages=(cmake g++ make libglut-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
               libgtest-dev libbenchmark-dev libx11-dev libxtst-dev libxdamage-dev libpng-dev libcairo2-dev
               pkg-config xvfb)

# How long to wait for a package lock that another program holds: on a
# fresh cloud machine, unattended upgrades often hold it for minutes.
LockSeconds=${PATHWICK_LOCK_SECONDS:-300}

# Runs apt-get with these arguments, through Need's Sudo, its output on
# standard error. While another program holds the package lock (the lists'
# for an update, dpkg's for an install), says so once and tries again every
# second, for up to LockSeconds; any other failure is apt's, shown as it said
# it. apt's own DPkg::Lock::Timeout would wait silently, and not at all for
# an update. apt speaks English here (LC_ALL=C) so that its lock message can
# be told from the rest.
AptGet() {
    local Said Lock Started=$SECONDS Waiting=
    Said=$(mktemp)
    until "${Sudo[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$Said" >&2; do
        Lock=$(grep -m 1 -o 'Could not get lock.*' "$Said") || {
            cat "$Said" >&2
            rm -f "$Said"
            return 1
        }
        if ((SECONDS - Started >= LockSeconds)); then
            echo "pathwick: gave up after ${LockSeconds} s: another program still holds the package lock (apt-get: $Lock); run this again once it is done, or set PATHWICK_LOCK_SECONDS to wait longer" >&2
            rm -f "$Said"
            return 1
        fi
        if [ -z "$Waiting" ]; then
            echo "pathwick: another program holds the package lock; waiting up to ${LockSeconds} s (apt-get: $Lock)" >&2
            Waiting=yes
        fi
        sleep 1
    done
    cat "$Said" >&2
    rm -f "$Said"
}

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
    if ! { AptGet update -qq && AptGet install -y -qq --no-install-recommends "${Missing[@]}"; }; then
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
