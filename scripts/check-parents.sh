#!/usr/bin/env bash
# Adds the marker library to the projects that game engines are: a C++-only
# parent (tests/consumer/parent) with add_subdirectory, built as it is, as a
# unity build, under strict warnings as errors (gcc and clang, with
# -Wdouble-promotion -Wsign-conversion and the parent's own
# -D_FORTIFY_SOURCE=3), under -ffast-math, and with emcmake and the viewer
# off. Each consumer program must print tests/consumer/expected.txt; the
# library must take none of the tree's own warnings or hardening; the
# parent's install, with the marker library in its export set, must hold no
# document of the tree and serve a find_package user. The tree at the top
# level keeps a _FORTIFY_SOURCE that CFLAGS set. Run by scripts/test.sh:
#     scripts/check-parents.sh
set -euo pipefail
Root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
Parent=$Root/tests/consumer/parent
Jobs=$(nproc)
Scratch=$(mktemp -d)
trap 'rm -rf "$Scratch"' EXIT

Fail() {
    echo "check-parents: $*" >&2
    exit 1
}

Version=$(sed -n 's/^project(pathwick VERSION \([0-9.]*\) .*/\1/p' "$Root/CMakeLists.txt")
Expected=$Scratch/expected.txt
{ cat "$Root/tests/consumer/expected.txt"; echo "version $Version"; } >"$Expected"

# Configures and builds the parent as $1 with the rest as arguments (through
# the command in Configure, cmake or emcmake cmake), and runs its program
# (through the Runner, if any) against the expected text.
Configure=(cmake)
Runner=()
Program=parent_marker
Checked=()
Forbidden='-fstack-protector-strong|-D_FORTIFY_SOURCE=2|-Wextra|relro'
Start=$SECONDS
BuildParent() {
    local Name=$1 Folder=$Scratch/$1 Started=$SECONDS
    shift
    "${Configure[@]}" -S "$Parent" -B "$Folder" -DCMAKE_BUILD_TYPE=Release -DPATHWICK_SOURCE="$Root" \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >"$Folder.log" 2>&1 ||
        { cat "$Folder.log" >&2; Fail "$Name: the parent does not configure"; }
    cmake --build "$Folder" -j "$Jobs" >>"$Folder.log" 2>&1 ||
        { cat "$Folder.log" >&2; Fail "$Name: the parent does not build"; }
    diff -u "$Expected" <("${Runner[@]}" "$Folder/$Program") >&2 || Fail "$Name: the program printed other markers"
    # The compile and link commands hold the parent's flags and the library's, not the tree's.
    if grep -h -E -o -- "$Forbidden" "$Folder/compile_commands.json" "$Folder"/pathwick/marker/CMakeFiles/*/link.txt \
        2>/dev/null | sort -u | grep . >&2; then
        Fail "$Name: the tree's own warnings or hardening above reached the build"
    fi
    Checked+=("$Name ($((SECONDS - Started)) s)")
}

BuildParent plain
BuildParent unity -DCMAKE_UNITY_BUILD=ON
# Strict flags: the library's sources under the parent's warnings as errors,
# its own _FORTIFY_SOURCE level kept (a second definition would warn).
for Compiler in gcc clang; do
    Cxx=g++
    [ "$Compiler" = clang ] && Cxx=clang++
    Strict="-O2 -Wall -Wextra -Wpedantic -Wdouble-promotion -Wsign-conversion -Wshadow -Werror -D_FORTIFY_SOURCE=3"
    Forbidden='-fstack-protector-strong|-D_FORTIFY_SOURCE=2|relro' BuildParent "strict-$Compiler" \
        -DCMAKE_C_COMPILER=$Compiler -DCMAKE_CXX_COMPILER=$Cxx -DCMAKE_C_FLAGS="$Strict" -DCMAKE_CXX_FLAGS="$Strict"
done
# A global -ffast-math, unity builds on too: the library's target keeps it
# off its files (tests/same_bits/builds.sh checks their bits under it).
BuildParent fast-math -DCMAKE_C_FLAGS=-ffast-math -DCMAKE_CXX_FLAGS=-ffast-math -DCMAKE_UNITY_BUILD=ON

# The tree itself at the top level, its warnings as errors, under CFLAGS that
# set their own _FORTIFY_SOURCE (as a packager's do): it must add none of its
# own, which would be redefined.
Started=$SECONDS
if ! { CFLAGS="-O2 -D_FORTIFY_SOURCE=3" cmake -S "$Root" -B "$Scratch/fortify" -DCMAKE_BUILD_TYPE=Release \
    -DPATHWICK_VIEWER=OFF -DPATHWICK_INSTALL=OFF -DPATHWICK_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON &&
    cmake --build "$Scratch/fortify" -j "$Jobs"; } >"$Scratch/fortify.log" 2>&1; then
    cat "$Scratch/fortify.log" >&2
    Fail "the tree does not build under CFLAGS with -D_FORTIFY_SOURCE=3"
fi
grep -q -- '-D_FORTIFY_SOURCE=2' "$Scratch/fortify/compile_commands.json" &&
    Fail "under CFLAGS with -D_FORTIFY_SOURCE=3 the tree still added -D_FORTIFY_SOURCE=2"
grep -q -- '-fstack-protector-strong' "$Scratch/fortify/compile_commands.json" ||
    Fail "at the top level the tree did not add its hardening"
Checked+=("the tree under CFLAGS with _FORTIFY_SOURCE=3 ($((SECONDS - Started)) s)")

# The parent's install: its engine library, the marker library in its
# export set, the header, and nothing else of the tree's.
cmake --install "$Scratch/plain" --prefix "$Scratch/prefix" >"$Scratch/install.log" 2>&1 ||
    { cat "$Scratch/install.log" >&2; Fail "the parent does not install"; }
Installed=$(cd "$Scratch/prefix" && find . -type f | sort)
Wanted=$(printf '%s\n' ./include/pathwick/marker.h ./lib/cmake/engine/engine-config-release.cmake \
    ./lib/cmake/engine/engine-config.cmake ./lib/libengine.a ./lib/libpathwick-marker.a | sort)
[ "$Installed" = "$Wanted" ] || Fail "the parent installed $(tr '\n' ' ' <<<"$Installed")not $(tr '\n' ' ' <<<"$Wanted")"
if ! { cmake -S "$Parent/installed" -B "$Scratch/user" -DCMAKE_PREFIX_PATH="$Scratch/prefix" &&
    cmake --build "$Scratch/user" -j "$Jobs"; } >"$Scratch/user.log" 2>&1; then
    cat "$Scratch/user.log" >&2
    Fail "a program on the installed engine does not build"
fi
diff -u "$Expected" <("$Scratch/user/engine_user") >&2 || Fail "the installed engine's user printed other markers"
Checked+=("install with the engine's export set")

# emcmake, the viewer and the tests off: the library alone, run in Node.
# Emscripten's optimizer finds Debian's acorn through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
Configure=(emcmake cmake)
Runner=(node)
Program=parent_marker.js
BuildParent emscripten -DPATHWICK_VIEWER=OFF -DPATHWICK_TESTS=OFF
# The tree's folders the build went into: the library's alone.
Folders=$(cd "$Scratch/emscripten/pathwick" && find . -name CMakeFiles -prune -o -type d -print | sort | tr '\n' ' ')
[ "$Folders" = ". ./marker " ] || Fail "emscripten: the parent built the tree's folders $Folders, not the library's alone"

Builds=$(printf ', %s' "${Checked[@]}")
echo "check-parents: a C++-only parent with the marker library as a subdirectory, built ${Builds:2}: as expected, in $((SECONDS - Start)) s"
