#!/usr/bin/env bash
# The same bits from builds this test makes itself, each compared digest for
# digest with the native library's (same_bits_native, the tree's own build) on
# the first seeded views, angles of the sweep from every part of the float
# range, and the spread layouts:
#   - marker/*.c copied into a program as a vendoring user would, in GNU mode
#     and with no flags of the project's: by gcc for baseline x86-64 (-O2), and
#     with FMA on (-O2 -march=x86-64-v3) by gcc and by clang; their objects
#     must hold no fused multiply-add;
#   - the library for 32-bit x86 through the project's CMakeLists (Debian's
#     i686 cross compiler, which unlike gcc-multilib can be installed beside the
#     others), the program linked static and run natively;
#   - the library through the project's CMakeLists under a parent's
#     value-changing flags (gcc's -ffast-math and -funsafe-math-optimizations,
#     clang's with -ffp-contract=fast), which its target turns off;
#   - 64-bit Windows through the CMakeLists and cmake/mingw-w64-x86_64.cmake,
#     the static library and the DLL (which must export the public functions
#     alone), each under wine;
#   - aarch64 in GNU mode (FMA on), also for a core with FP16
#     (FLT_EVAL_METHOD 16), and s390x (big-endian) in ISO mode, where float is
#     evaluated as double (FLT_EVAL_METHOD 1), under qemu-user.
# Each build's pw_marker_self_test() must pass. An x87 build (-mfpmath=387)
# of each source must stop with the message of marker/arithmetic.h, and so
# must gcc's value-changing flags, each naming its flag. The driver
# (same_bits_main.cpp and the inputs' sources) is built with the project's
# own flags in every build.
# Usage: builds.sh SOURCE NATIVE_DRIVER FOLDER
set -euo pipefail
if [ $# -ne 3 ]; then
    echo "usage: builds.sh SOURCE NATIVE_DRIVER FOLDER" >&2
    exit 2
fi
Src=$(cd "$1" && pwd)
Native=$2
Out=$3
Jobs=$(nproc)
rm -rf "$Out"
mkdir -p "$Out"

# What is compared: views and layouts from the first; the sweep's angles in
# blocks at 32 points spread over the 2^32 bit patterns (both signs, the
# subnormals, 1 and beyond, the infinities and NaNs). Under qemu, which runs
# the library some ten times slower, an eighth of the views, two fifths of the
# layouts and a quarter of each block. Counts are whole chunks, so that each
# chunk has the native one to compare with.
Views=4000000
QemuViews=500000
Layouts=10000
QemuLayouts=4000
AngleBlock=1048576
QemuAngleBlock=262144
AngleChunk=262144
AngleStarts=()
for ((k = 0; k < 32; ++k)); do AngleStarts+=($((k * (1 << 27)))); done

Fail() {
    echo "same bits, other builds: $*" >&2
    exit 1
}

Need() {
    local Tool
    for Tool in "$@"; do
        command -v "$Tool" >/dev/null || Fail "$Tool is missing (scripts/test.sh installs it)"
    done
}
Need gcc g++ clang objdump cmake i686-linux-gnu-gcc i686-linux-gnu-g++

# The driver's sources, built with the project's flags (-ffp-contract=off,
# ISO C++17), so that every build makes the same inputs.
Driver=(tests/same_bits/same_bits_main.cpp tests/same_bits/same_bits.cpp tests/same_bits/same_bits_spread.cpp
        tests/marker/random_views.cpp tests/marker/spread_layouts.cpp views/views.cpp overlay/square_edge.cpp)

# Compiles the driver with `$CXX` and the flags given into folder $1 (once:
# the builds for one target share it).
BuildDriver() {
    local Folder=$1 Source Running=0 Failed=0
    shift
    [ -d "$Folder" ] && return 0
    mkdir -p "$Folder"
    for Source in "${Driver[@]}"; do
        "$CXX" -std=c++17 -O2 -ffp-contract=off -I"$Src" -I"$Src/marker/include" "$@" -c "$Src/$Source" \
            -o "$Folder/$(basename "$Source" .cpp).o" &
        if ((++Running >= Jobs)); then
            wait -n || Failed=1
            Running=$((Running - 1))
        fi
    done
    for (( ; Running > 0; --Running)); do wait -n || Failed=1; done
    [ "$Failed" = 0 ] || Fail "the driver did not build with $CXX $*"
}

# Compiles marker/*.c with the command given, in folder $1/marker, as a user
# who copied the files would: every file, in one command.
BuildMarker() {
    local Folder=$1/marker
    shift
    mkdir -p "$Folder"
    (cd "$Folder" && "$@" -I"$Src/marker/include" -c "$Src"/marker/*.c) || Fail "marker/*.c did not build with $*"
}

# Fails if the objects in folder $1/marker hold a fused multiply-add: each
# instruction set's names, read by the objdump given as $2.
NoFusedInstructions() {
    local Folder=$1/marker Dump=$2 Pattern Found
    case $Dump in
        *aarch64*) Pattern='\sf(n)?m(add|sub)\s' ;;
        *s390x*) Pattern='\s(w?fn?m[as][dsx]?b|ma[de]br?|ms[de]br?)\s' ;;
        *) Pattern='\sv?f(n)?m(add|sub|addsub|subadd)[0-9]*[ps][sdh]\s' ;;
    esac
    local Objects=("$Folder"/*.o)
    Found=$("$Dump" -d "${Objects[@]}" | grep -c -E "$Pattern" || true)
    [ "$Found" = 0 ] || Fail "$Found fused multiply-adds in $(basename "$1")'s marker objects ($Dump -d)"
    echo "$(basename "$1"): no fused multiply-add in the ${#Objects[@]} marker objects"
}

# Links driver folder $1 and the library ($3 on: objects or an archive, and
# flags) into the program $2.
Link() {
    local Drivers=$1 Program=$2
    shift 2
    "$CXX" -o "$Program" "$Drivers"/*.o "$@" -pthread || Fail "$Program did not link"
}

# The lines a driver prints for one set of items, the paths' or parts' line
# dropped; a build's through the Runner its target needs (qemu), if any.
Run() {
    local Program=$1 Through=("${Runner[@]}")
    shift
    [ "$Program" = "$Native" ] && Through=()
    "${Through[@]}" "$Program" "$@" --threads "$Jobs" | tail -n +2 | tr -d '\r'
}

# Digests of every set of items by the driver at $1 (the native one with its
# widest path alone, the others through every path they have), into
# $2.random, $2.sweep and $2.spread: $3 views, $4 angles a block and $5
# layouts.
Digests() {
    local Program=$1 Into=$2 Paths=()
    [ "$Program" = "$Native" ] && Paths=(--paths widest)
    Run "$Program" random 0 "$3" 250000 "${Paths[@]}" >"$Into.random"
    : >"$Into.sweep"
    for Start in "${AngleStarts[@]}"; do
        Run "$Program" sweep "$Start" "$4" "$AngleChunk" "${Paths[@]}" >>"$Into.sweep"
    done
    Run "$Program" spread 0 "$5" 500 --layouts "$Out/layouts.txt" >"$Into.spread"
}

# The items of one chunk ($1 kind, $2 first, $3 count) that differ between
# the native driver and the build in folder $4: counted, the first few named
# with the parts that differ.
ItemByItem() {
    local Kind=$1 First=$2 Count=$3 Program=$Out/$4/same_bits Args
    [ -e "$Program.exe" ] && Program=$Program.exe
    Args=("$Kind" "$First" "$Count" "$Count" --items)
    [ "$Kind" = spread ] && Args+=(--layouts "$Out/layouts.txt")
    paste -d ' ' <(Run "$Native" "${Args[@]}" --paths widest) <(Run "$Program" "${Args[@]}") |
        awk -v Kind="$Kind" -v First="$First" '
            # Native: item, inputs and two parts; then the build: item, inputs, its second part, its third (a batch a path).
            BEGIN { split(Kind == "spread" ? "inputs,spread,within and steady" : "inputs,single calls,batches", Part, ",") }
            {
                Faults = ""
                if ($6 != $2) Faults = Faults ", " Part[1]
                if ($7 != $3) Faults = Faults ", " Part[2]
                for (j = 8; j <= NF; ++j)
                    if ($j != $4) { Faults = Faults ", " Part[3]; break }
                if (Faults != "" && Items++ < 3) print "  " Kind " item " $1 ": " substr(Faults, 3) " differ"
            }
            END { print "  " Kind " items from " First ": " Items + 0 " differ" }'
}

# Compares a build's digests with the native ones: every word of the inputs
# and single calls, and each of its paths' batches with the native batches.
# Prints what it compared and goes through the first differing chunk of each
# kind item by item; counts the differing chunks in Differences.
Compared=0
Differences=0
Compare() {
    local Name=$1 Folder=$2 Kind Said Words Bad Chunks First Count
    for Kind in random sweep spread; do
        Said=$(awk -v Kind="$Kind" '
            NR == FNR { Want[$1 " " $2] = $0; next }
            {
                Key = $1 " " $2
                Chunks++
                if (!(Key in Want)) { print "missing " Key; Bad++; next }
                split(Want[Key], W, " ")
                Words = Kind == "spread" ? NF - 2 : 2
                Wrong = 0
                for (k = 3; k <= NF; ++k) {
                    Native = k <= 2 + Words ? W[k] : W[5]
                    Compared++
                    if ($k != Native) Wrong = 1
                }
                if (Wrong && Bad++ == 0) print "first " $1 " " $2
            }
            END { printf "%d %d %d\n", Compared, Bad + 0, Chunks + 0 }' "$Out/native.$Kind" "$Out/$Folder/digests.$Kind")
        read -r Words Bad Chunks <<<"$(tail -n 1 <<<"$Said")"
        [ "$Chunks" -gt 0 ] || Fail "$Name gave no $Kind digests"
        grep '^missing' <<<"$Said" | sed "s|^|  $Name: no native digests for |" || true
        if read -r _ First Count < <(grep '^first' <<<"$Said"); then
            echo "  $Name: $Bad $Kind chunks differ"
            ItemByItem "$Kind" "$First" "$Count" "$Folder"
        fi
        Compared=$((Compared + Words))
        Differences=$((Differences + Bad))
    done
}

# Builds the library's known-answer check (tests/same_bits/self_test_main.c)
# into the program $2 with the C compiler command from $3 on, linked with the
# objects or archive in Libraries, and runs it through the Runner: it must
# pass, as the digests say it should.
SelfTested=()
SelfTest() {
    local Name=$1 Program=$2 Said
    shift 2
    "$@" -I"$Src/marker/include" "$Src/tests/same_bits/self_test_main.c" "${Libraries[@]}" -lm -o "$Program" ||
        Fail "$Name: the self-test program did not build"
    Said=$("${Runner[@]}" "$Program" | tr -d '\r') || true
    [ "$Said" = "self-test: passed" ] || Fail "$Name: pw_marker_self_test() found other bits ($Said)"
    SelfTested+=("$Name")
}

# Builds $1 (a name; the folder $2) with the C compiler command in Marker,
# the C++ compiler in CXX and the driver's flags in DriverFlags, checks its
# objects with the objdump in Dump, and compares its digests on the items
# that Digests's last three arguments ($3 on) say.
Checked=()
Vendored() {
    local Name=$1 Folder=$Out/$2 Started=$SECONDS
    BuildMarker "$Folder" "${Marker[@]}"
    NoFusedInstructions "$Folder" "$Dump"
    BuildDriver "$Out/driver-$CXX" "${DriverFlags[@]}"
    Link "$Out/driver-$CXX" "$Folder/same_bits" "$Folder"/marker/*.o -static
    Digests "$Folder/same_bits" "$Folder/digests" "${@:3}"
    Compare "$Name" "$2"
    Libraries=("$Folder"/marker/*.o)
    SelfTest "$Name" "$Folder/self_test" "${Marker[@]}" -static
    Checked+=("$Name ($((SECONDS - Started)) s)")
}

Started=$SECONDS
Runner=()
"$Native" layouts 0 "$Layouts" >"$Out/layouts.txt"
Digests "$Native" "$Out/native" "$Views" "$AngleBlock" "$Layouts"
echo "native: $(wc -l <"$Out/native.random") chunks of views, $(wc -l <"$Out/native.sweep") of angles, $(wc -l <"$Out/native.spread") of layouts in $((SECONDS - Started)) s"

# The x87 unit: every source must refuse to build, naming the flags that fix it.
for Source in "$Src"/marker/*.c; do
    if Said=$(i686-linux-gnu-gcc -m32 -mfpmath=387 -fsyntax-only -I"$Src/marker/include" "$Source" 2>&1); then
        Fail "an x87 build of $(basename "$Source") did not stop"
    fi
    grep -q -- '-msse2 -mfpmath=sse' <<<"$Said" || Fail "an x87 build of $(basename "$Source") stopped without naming -msse2 -mfpmath=sse: $Said"
done
echo "x87 (i686-linux-gnu-gcc -m32 -mfpmath=387): every marker source stops with the message"

# The value-changing flags that GCC announces: each stops the build with a
# message that names it (or the umbrella flag it comes with).
for Refused in "-ffast-math:-ffast-math" "-ffinite-math-only:-ffinite-math-only" \
               "-funsafe-math-optimizations:-fassociative-math" "-fassociative-math -fno-signed-zeros -fno-trapping-math:-fassociative-math" \
               "-freciprocal-math:-freciprocal-math"; do
    Flags=${Refused%%:*} Named=${Refused#*:}
    # shellcheck disable=SC2086 # the flags are words
    if Said=$(gcc $Flags -fsyntax-only -I"$Src/marker/include" "$Src/marker/marker.c" 2>&1); then
        Fail "gcc $Flags built marker.c"
    fi
    grep -q -- "built with $Named" <<<"$Said" || Fail "gcc $Flags stopped without naming $Named: $Said"
done
echo "gcc's -ffast-math, -ffinite-math-only, -funsafe-math-optimizations, -fassociative-math and -freciprocal-math: each stops with a message naming it"

# Vendored into a GNU-mode build: for baseline x86-64 (the AVX2 path from
# avx2.c's pragma), and with FMA on.
CXX=g++ DriverFlags=() Dump=objdump
Marker=(gcc -O2)
Vendored "gcc -O2" gcc "$Views" "$AngleBlock" "$Layouts"
if grep -q -w avx2 /proc/cpuinfo && grep -q -w fma /proc/cpuinfo; then
    Marker=(gcc -O2 -march=x86-64-v3)
    Vendored "gcc -O2 -march=x86-64-v3" gcc-v3 "$Views" "$AngleBlock" "$Layouts"
    Marker=(clang -O2 -march=x86-64-v3)
    Vendored "clang -O2 -march=x86-64-v3" clang-v3 "$Views" "$AngleBlock" "$Layouts"
else
    echo "skipped the -march=x86-64-v3 builds: this processor lacks AVX2 or FMA, which they run with"
fi

# 32-bit x86 through the project's CMakeLists, as Debian's i386 build takes
# it: no flags of its own.
Started=$SECONDS
Folder=$Out/i686
mkdir -p "$Folder"
if ! { cmake -S "$Src" -B "$Folder/cmake" -DCMAKE_BUILD_TYPE=Release -DCMAKE_SYSTEM_NAME=Linux \
    -DCMAKE_SYSTEM_PROCESSOR=i686 -DCMAKE_C_COMPILER=i686-linux-gnu-gcc -DPATHWICK_VIEWER=OFF -DPATHWICK_INSTALL=OFF &&
    cmake --build "$Folder/cmake" -j "$Jobs"; } >"$Folder/cmake.log" 2>&1; then
    cat "$Folder/cmake.log" >&2
    Fail "the i686 library did not build"
fi
CXX=i686-linux-gnu-g++
BuildDriver "$Folder/driver" -msse2 -mfpmath=sse
Link "$Folder/driver" "$Folder/same_bits" -static "$Folder/cmake/marker/libpathwick-marker.a"
Digests "$Folder/same_bits" "$Folder/digests" "$Views" "$AngleBlock" "$Layouts"
Compare "i686 (CMake)" i686
Libraries=("$Folder/cmake/marker/libpathwick-marker.a")
SelfTest "i686 (CMake)" "$Folder/self_test" i686-linux-gnu-gcc -static
Checked+=("i686 (CMake; $((SECONDS - Started)) s)")

# Builds the library through the project's CMakeLists into folder $1/cmake
# with the CMake arguments given, and fails if it does not build.
BuildWithCMake() {
    local Folder=$1
    shift
    mkdir -p "$Folder"
    if ! { cmake -S "$Src" -B "$Folder/cmake" -DCMAKE_BUILD_TYPE=Release -DPATHWICK_VIEWER=OFF "$@" &&
        cmake --build "$Folder/cmake" -j "$Jobs"; } >"$Folder/cmake.log" 2>&1; then
        cat "$Folder/cmake.log" >&2
        Fail "the library did not build with $*"
    fi
}

# A parent's value-changing flags in CMAKE_C_FLAGS, which the library's
# target turns off for its own files: the same bits, and no fused
# multiply-add even where the parent asks clang for them everywhere.
for Parent in "gcc -ffast-math" "gcc -funsafe-math-optimizations -freciprocal-math" \
              "clang -ffast-math -ffp-contract=fast" "clang -funsafe-math-optimizations -ffp-contract=fast"; do
    Started=$SECONDS
    read -r Compiler Flags <<<"$Parent"
    Folder=$Out/parent-$(tr -c 'a-z0-9' '-' <<<"$Parent")
    Arch=()
    grep -q -w fma /proc/cpuinfo && Arch=(-march=x86-64-v3)
    BuildWithCMake "$Folder" -DCMAKE_C_COMPILER="$Compiler" -DPATHWICK_INSTALL=OFF \
        -DCMAKE_C_FLAGS="${Arch[*]} $Flags"
    mkdir -p "$Folder/marker"
    (cd "$Folder/marker" && ar x "$Folder/cmake/marker/libpathwick-marker.a")
    NoFusedInstructions "$Folder" objdump
    CXX=g++
    BuildDriver "$Out/driver-$CXX"
    Link "$Out/driver-$CXX" "$Folder/same_bits" -static "$Folder/cmake/marker/libpathwick-marker.a"
    Digests "$Folder/same_bits" "$Folder/digests" "$QemuViews" "$QemuAngleBlock" "$QemuLayouts"
    Compare "CMake under $Parent" "$(basename "$Folder")"
    Libraries=("$Folder/cmake/marker/libpathwick-marker.a")
    SelfTest "CMake under $Parent" "$Folder/self_test" "$Compiler"
    Checked+=("CMake under $Parent ($((SECONDS - Started)) s)")
done

# 64-bit Windows through the project's CMakeLists and its mingw-w64
# toolchain file: the static library and the DLL, which must export the
# public functions alone, each linked to the driver as its users would (the
# DLL's defining PW_MARKER_DLL) and run under wine.
Need x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump
Wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$Wine" ] || Fail "wine64 is missing (scripts/test.sh installs it)"
Started=$SECONDS
Folder=$Out/windows
BuildWithCMake "$Folder" --toolchain "$Src/cmake/mingw-w64-x86_64.cmake" -DPATHWICK_INSTALL=ON -DPATHWICK_WERROR=ON
Dll=$Folder/cmake/marker/libpathwick-marker.dll
Exported=$(x86_64-w64-mingw32-objdump -p "$Dll" | sed -n '/Ordinal\/Name Pointer/,/^$/s/^\s*\[ *[0-9]*\] //p' | sort)
Listed=$(sed -n 's/^ \(pw_[a-z_]*\)@Base .*/\1/p' "$Src/packaging/libpathwick-marker1.symbols" | sort)
[ "$Exported" = "$Listed" ] ||
    Fail "the DLL exports $(tr '\n' ' ' <<<"$Exported")but the public functions are $(tr '\n' ' ' <<<"$Listed")"
echo "windows: the DLL exports the $(wc -l <<<"$Listed") public functions alone"
CXX=x86_64-w64-mingw32-g++-posix
BuildDriver "$Folder/driver-static" -D_USE_MATH_DEFINES
BuildDriver "$Folder/driver-dll" -D_USE_MATH_DEFINES -DPW_MARKER_DLL
mkdir -p "$Folder/static" "$Folder/dll"
Link "$Folder/driver-static" "$Folder/static/same_bits.exe" -static "$Folder/cmake/marker/libpathwick-marker.a"
# The DLL exports no batch path of its own: the driver takes the public batch for its one path.
"$CXX" -std=c++17 -O2 -I"$Src" -I"$Src/marker/include" -DPW_MARKER_DLL -c "$Src/tests/same_bits/public_paths.cpp" \
    -o "$Folder/dll/public_paths.o" || Fail "the DLL's batch path did not build"
Link "$Folder/driver-dll" "$Folder/dll/same_bits.exe" "$Folder/dll/public_paths.o" -static \
    "$Folder/cmake/marker/libpathwick-marker.dll.a"
cp "$Dll" "$Folder/dll/"
Runner=(env WINEPREFIX="$Folder/wine" WINEDEBUG=-all "$Wine")
"${Runner[@]}" wineboot --init >/dev/null 2>&1 || true
Digests "$Folder/static/same_bits.exe" "$Folder/static/digests" "$Views" "$AngleBlock" "$Layouts"
Compare "windows static (mingw-w64, wine)" windows/static
Digests "$Folder/dll/same_bits.exe" "$Folder/dll/digests" "$QemuViews" "$QemuAngleBlock" "$QemuLayouts"
Compare "windows DLL (mingw-w64, wine)" windows/dll
Libraries=("$Folder/cmake/marker/libpathwick-marker.a")
SelfTest "windows static" "$Folder/static/self_test.exe" x86_64-w64-mingw32-gcc-posix
Libraries=("$Folder/cmake/marker/libpathwick-marker.dll.a")
SelfTest "windows DLL" "$Folder/dll/self_test.exe" x86_64-w64-mingw32-gcc-posix -DPW_MARKER_DLL
Checked+=("windows static and DLL (mingw-w64 under wine; $((SECONDS - Started)) s)")
Runner=()

# aarch64 in GNU mode, and s390x in ISO mode, under qemu-user; objdump sees
# GNU-mode objects of each, which would contract without the sources' pragma.
for Target in aarch64 s390x; do
    Need "$Target-linux-gnu-gcc" "$Target-linux-gnu-g++" "qemu-$Target"
    CXX=$Target-linux-gnu-g++ DriverFlags=() Dump=$Target-linux-gnu-objdump Runner=("qemu-$Target")
    if [ "$Target" = aarch64 ]; then
        Marker=("$Target-linux-gnu-gcc" -O2)
        Vendored "aarch64 (gcc -O2, qemu)" aarch64 "$QemuViews" "$QemuAngleBlock" "$QemuLayouts"
        # A core with half-precision arithmetic in GNU mode: FLT_EVAL_METHOD 16.
        Marker=("$Target-linux-gnu-gcc" -std=gnu17 -O2 -march=armv8.2-a+fp16)
        Vendored "aarch64 FP16 (gcc -std=gnu17 -march=armv8.2-a+fp16, qemu)" aarch64-fp16 250000 "$AngleChunk" 1000
    else
        BuildMarker "$Out/s390x-gnu" "$Target-linux-gnu-gcc" -O2 -march=z13
        NoFusedInstructions "$Out/s390x-gnu" "$Dump"
        Marker=("$Target-linux-gnu-gcc" -std=c99 -O2 -march=z13)
        Vendored "s390x (gcc -std=c99 -O2 -march=z13, qemu)" s390x "$QemuViews" "$QemuAngleBlock" "$QemuLayouts"
    fi
done

Builds=$(printf ', %s' "${Checked[@]}")
echo "same bits, other builds: $Views views, ${#AngleStarts[@]} blocks of $AngleBlock angles and $Layouts spread layouts (under qemu $QemuViews, $QemuAngleBlock and $QemuLayouts), against the native library, in ${Builds:2}: $Compared digests compared, $Differences differences"
SelfTests=$(printf '; %s' "${SelfTested[@]}")
echo "pw_marker_self_test() passed in ${#SelfTested[@]} builds: ${SelfTests:2}"
[ "$Differences" = 0 ]
