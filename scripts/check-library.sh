#!/usr/bin/env bash
# Uses the marker library the way its users would, once from an install into a
# scratch prefix and once from the three Debian packages unpacked into a
# scratch root (so the CMake package is used away from the prefix it was
# made for): the C and the C++ program of tests/consumer/ built with
# find_package and with pkg-config, against the shared and the static
# library, run and compared with tests/consumer/expected.txt; find_package of
# version 2 refused; only pw_ functions exported; the manual pages found under
# each name, and their examples built and run. Then a C project that pulls this
# repository in with FetchContent, which must look for no GL, X or test
# framework. Run by scripts/test.sh once the packages are made:
#     scripts/check-library.sh [BUILD_DIR]   (default: build)
set -euo pipefail
Root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
Build=$(cd "${1:-$Root/build}" && pwd)
Consumer=$Root/tests/consumer
Arch=$(gcc -print-multiarch)
Jobs=$(nproc)
Scratch=$(mktemp -d)
trap 'rm -rf "$Scratch"' EXIT

Fail() {
    echo "check-library: $*" >&2
    exit 1
}

Version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$Build/CMakeCache.txt")
Expected=$Scratch/expected.txt
{ cat "$Consumer/expected.txt"; echo "version $Version"; } >"$Expected"

# Runs a consumer program and compares what it prints with the expected text.
# Linked shared, it must load the library from the scratch folder $3 (found
# through its RUNPATH, or through LD_LIBRARY_PATH set to $4); linked static,
# it must not need the library at all.
CheckProgram() {
    local Program=$1 Linkage=$2 LibDir=$3 Path=${4:-} Said Loaded
    Said=$(LD_LIBRARY_PATH=$Path "$Program") || Fail "$Program failed"
    diff -u "$Expected" <(printf '%s\n' "$Said") >&2 || Fail "$Program printed other markers"
    Loaded=$(LD_LIBRARY_PATH=$Path ldd "$Program" | sed -n 's/.*libpathwick-marker\.so\.1 => \([^ ]*\).*/\1/p')
    if [ "$Linkage" = shared ]; then
        [ "$Loaded" = "$LibDir/libpathwick-marker.so.1" ] ||
            Fail "$Program loads libpathwick-marker.so.1 from '${Loaded:-nowhere}', not from $LibDir"
    elif [ -n "$Loaded" ]; then
        Fail "$Program, linked static, needs libpathwick-marker.so.1"
    fi
}

# Every check against one installed copy. $1 names it; $2 is its prefix (with
# include/ and lib/<arch>/); the rest is the environment pkg-config needs.
CheckInstalled() {
    local Name=$1 Prefix=$2 Work=$Scratch/$1 LibDir=$2/lib/$Arch Program Exported
    shift 2
    mkdir -p "$Work"

    Exported=$(nm -D --defined-only "$LibDir/libpathwick-marker.so.1" | awk '{print $3}')
    [ -n "$Exported" ] || Fail "$Name: libpathwick-marker.so.1 exports nothing"
    if grep -v '^pw_' <<<"$Exported" >&2; then
        Fail "$Name: libpathwick-marker.so.1 exports the symbols above, which are not pw_ functions"
    fi

    cmake -S "$Consumer" -B "$Work/cmake" -DCMAKE_PREFIX_PATH="$Prefix" >"$Work/cmake.log" 2>&1 ||
        { cat "$Work/cmake.log" >&2; Fail "$Name: find_package(pathwick-marker 1) failed"; }
    cmake --build "$Work/cmake" -j "$Jobs" >"$Work/build.log" 2>&1 ||
        { cat "$Work/build.log" >&2; Fail "$Name: the find_package programs do not build"; }
    for Program in c_marker cpp_marker; do
        CheckProgram "$Work/cmake/$Program" shared "$LibDir"
        CheckProgram "$Work/cmake/${Program}_static" static "$LibDir"
    done
    if cmake -S "$Consumer" -B "$Work/version2" -DCMAKE_PREFIX_PATH="$Prefix" -DPATHWICK_MARKER_WANTED=2 \
        >"$Work/version2.log" 2>&1; then
        Fail "$Name: find_package(pathwick-marker 2) found version $Version"
    fi
    grep -q 'compatible with requested version "2"' "$Work/version2.log" ||
        { cat "$Work/version2.log" >&2; Fail "$Name: find_package(pathwick-marker 2) failed for another reason"; }

    # pkg-config and the compiler alone. A static link names the archive
    # itself; --static adds what it needs (-lm).
    local Cflags Libs Static
    Cflags=$(env "$@" pkg-config --cflags pathwick-marker)
    Libs=$(env "$@" pkg-config --libs pathwick-marker)
    Static=$(env "$@" pkg-config --static --libs pathwick-marker)
    [[ " $Static " == *" -lm "* ]] || Fail "$Name: pkg-config --static gives no -lm: $Static"
    local Archive
    Archive=$(env "$@" pkg-config --variable=libdir pathwick-marker)/libpathwick-marker.a
    # shellcheck disable=SC2086 # pkg-config's flags are words
    {
        cc -std=c99 -Wall -Wextra -Wpedantic -Werror $Cflags "$Consumer/consumer.c" $Libs -o "$Work/c_shared"
        c++ -std=c++17 -Wall -Wextra -Wpedantic -Werror $Cflags "$Consumer/consumer.cpp" $Libs -o "$Work/cpp_shared"
        cc -std=c99 -Wall -Wextra -Wpedantic -Werror $Cflags "$Consumer/consumer.c" "$Archive" -Wl,--as-needed $Static \
            -o "$Work/c_static"
        c++ -std=c++17 -Wall -Wextra -Wpedantic -Werror $Cflags "$Consumer/consumer.cpp" "$Archive" -Wl,--as-needed \
            $Static -o "$Work/cpp_static"
    } || Fail "$Name: the pkg-config programs do not build"
    for Program in c cpp; do
        CheckProgram "$Work/${Program}_shared" shared "$LibDir" "$LibDir"
        CheckProgram "$Work/${Program}_static" static "$LibDir"
    done

    local Page
    for Page in pw_marker_place pw_marker_place_many pw_marker_place_d pw_marker_place_many_d pw_marker_version \
                pw_marker_spread pw_marker_spread_work_size; do
        MANPATH=$Prefix/share/man man -w "$Page" >/dev/null 2>&1 || Fail "$Name: no manual page $Page(3)"
    done
    # The page's example, as printed, must build and put the marker on the
    # right side of the inner rectangle, as the page says.
    MANPATH=$Prefix/share/man MANWIDTH=100 man 3 pw_marker_place 2>/dev/null |
        sed -n '/^EXAMPLE/,/^SEE ALSO/p' | sed -n '/^ *#include/,/^ *}/p' >"$Work/example.c"
    # shellcheck disable=SC2086
    cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$Work/example.c" $Cflags $Libs -o "$Work/example" ||
        Fail "$Name: the manual page's example does not build"
    LD_LIBRARY_PATH=$LibDir "$Work/example" | grep -q '^state 2 at (620, ' ||
        Fail "$Name: the manual page's example printed: $(LD_LIBRARY_PATH=$LibDir "$Work/example")"
    # pw_marker_spread(3)'s example must print what the page says it prints.
    local Page3
    Page3=$(MANPATH=$Prefix/share/man MANWIDTH=100 man 3 pw_marker_spread 2>/dev/null)
    sed -n '/^EXAMPLE/,/^SEE ALSO/p' <<<"$Page3" | sed -n '/^ *#include/,/^ *}/p' >"$Work/spread.c"
    # shellcheck disable=SC2086
    cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$Work/spread.c" $Cflags $Libs -o "$Work/spread" ||
        Fail "$Name: pw_marker_spread(3)'s example does not build"
    diff -u <(sed -n '/^ *It prints/,/^SEE ALSO/p' <<<"$Page3" | sed -n 's/^ *\(state .*\)$/\1/p') \
        <(LD_LIBRARY_PATH=$LibDir "$Work/spread") >&2 || Fail "$Name: pw_marker_spread(3)'s example printed other lines"
    echo "check-library: $Name: find_package and pkg-config, C99 and C++17, shared and static: as expected"
}

Start=$SECONDS

# An install into a scratch prefix: the library's two components only.
for Component in marker marker_dev; do
    cmake --install "$Build" --prefix "$Scratch/prefix" --component "$Component" >/dev/null
done
CheckInstalled prefix "$Scratch/prefix" PKG_CONFIG_LIBDIR="$Scratch/prefix/lib/$Arch/pkgconfig"

# The three packages, unpacked into a scratch root; the -dev package must
# depend on the library's package of its own version.
Packages=()
for Package in libpathwick-marker1 libpathwick-marker-dev pathwick; do
    Deb=("$Build/${Package}_${Version}"_*.deb)
    [ -e "${Deb[0]}" ] || Fail "no ${Package}_${Version} package in $Build (cpack -G DEB first)"
    dpkg-deb -x "${Deb[0]}" "$Scratch/root"
    Packages+=("${Deb[0]}")
done
Depends=$(dpkg-deb -f "${Packages[1]}" Depends)
[[ $Depends == *"libpathwick-marker1 (= $Version)"* ]] ||
    Fail "libpathwick-marker-dev depends on '$Depends', not on libpathwick-marker1 (= $Version)"
# Both library packages can be installed for several architectures at once.
for Deb in "${Packages[0]}" "${Packages[1]}"; do
    [ "$(dpkg-deb -f "$Deb" Multi-Arch)" = same ] || Fail "$(basename "$Deb") is not Multi-Arch: same"
done
# Its symbols file lists exactly what the library exports.
Listed=$(dpkg-deb --info "${Packages[0]}" symbols | sed -n 's/^ \(pw_[a-z_]*\)@Base .*/\1/p' | sort)
Exported=$(nm -D --defined-only "$Scratch/root/usr/lib/$Arch/libpathwick-marker.so.1" | awk '{print $3}' | sort)
[ "$Listed" = "$Exported" ] ||
    Fail "the symbols file lists $(tr '\n' ' ' <<<"$Listed")but the library exports $(tr '\n' ' ' <<<"$Exported")"
CheckInstalled packages "$Scratch/root/usr" PKG_CONFIG_SYSROOT_DIR="$Scratch/root" \
    PKG_CONFIG_LIBDIR="$Scratch/root/usr/lib/$Arch/pkgconfig"

# FetchContent of this repository's last commit, from the checkout itself.
Fetch=$Scratch/fetch
cmake -S "$Consumer/fetch" -B "$Fetch" -DPATHWICK_REPOSITORY="$Root" -DPATHWICK_TAG="$(git -C "$Root" rev-parse HEAD)" \
    >"$Scratch/fetch.log" 2>&1 || { cat "$Scratch/fetch.log" >&2; Fail "the FetchContent project does not configure"; }
if grep -E '^(OPENGL|GLUT|X11|GTEST|GTest|PNG|PKG_CONFIG|benchmark|CMAKE_CXX_COMPILER)[A-Za-z_]*[:=]' \
    "$Fetch/CMakeCache.txt" >&2; then
    Fail "pulled in with FetchContent, the tree looked for the packages above"
fi
cmake --build "$Fetch" -j "$Jobs" >"$Scratch/fetch-build.log" 2>&1 ||
    { cat "$Scratch/fetch-build.log" >&2; Fail "the FetchContent project does not build"; }
CheckProgram "$Fetch/fetched" static ""
echo "check-library: FetchContent: pathwick::marker built alone, without GL, X or a C++ compiler"
echo "check-library: all checks passed in $((SECONDS - Start)) s"
