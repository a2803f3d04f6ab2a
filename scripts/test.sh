#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test:
# the layering and script checks, the GL-free tests, the in-process GL tests
# and the real-window tests (each starts and stops its own Xvfb), the
# exhaustive angle sweep and the random marker, spread, within and steady runs, the soak, the same tests
# again under AddressSanitizer and UBSan, a clang build, the marker library's
# bits from builds made here (a copy in GNU mode with FMA, the CMake build
# under a parent's fast-math flags, i686, Windows under wine, aarch64 and
# s390x under qemu-user) against the native ones, a few minutes of fuzzing (with
# MemorySanitizer on the C harnesses), the web page in
# headless Chromium, the marker library for JavaScript in Node (against the C
# library and three.js, and both of its modules against every native batch
# path on the random run and the sweep), TypeScript and Chromium, the format
# and tidy checks, the Debian packages with lintian and the desktop entry, the
# marker library used as its users would (scripts/check-library.sh), and the
# library added to a C++-only engine's build every way engines take it
# (scripts/check-parents.sh).
set -euo pipefail
# shellcheck source=setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
Need "${BuildPackages[@]}" clang clang-format clang-tidy shellcheck dpkg-dev file git lintian desktop-file-utils man-db \
     emscripten nodejs node-typescript esbuild chromium chromium-driver python3-selenium \
     g++-i686-linux-gnu g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user libclang-rt-dev \
     gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64 wine64
# The fonts of the compared pictures (tests/fonts/fonts.conf), and others that
# would take their place under the machine's own configuration: with them
# installed, the pictures show that they come from those fonts alone.
Need fonts-dejavu-core fonts-dejavu-extra fonts-noto-mono fonts-liberation fonts-noto-core
# npm is Debian's package, or comes with a nodejs that bundles it.
command -v npm >/dev/null || Need npm
cd "$Root"
Jobs=$(nproc)
SoakSeconds=${PATHWICK_SOAK_SECONDS:-60}
export PATHWICK_SOAK_SECONDS=$SoakSeconds

Step() { printf '\n== %s\n' "$*"; }

Step "layering and scripts"
scripts/check-layout.sh
shellcheck scripts/*.sh tests/scripts/*.sh .ci/run
echo "shellcheck: clean"

Step "build, warnings as errors (about 45 s on 2 cores)"
Build ci

Step "tests: unit, gl, window"
ctest --test-dir build -L 'unit|gl|window' -j "$Jobs" --output-on-failure --no-tests=error

Step "tests: exhaustive angle sweep, 10^8 random marker views, 10^5 spread layouts, 10^5 within layouts, 10^5 steady sequences and a ${SoakSeconds} s soak, side by side (about 12 minutes on 2 cores)"
if ! ctest --test-dir build -L 'exhaustive|soak' -j 2 -V --no-tests=error >build/long-tests.log 2>&1; then
    cat build/long-tests.log
    exit 1
fi
grep -hE 'angles checked|angles against|angles through|marker cases|spread layouts|within layouts|steady sequences|soak:|tests passed' build/long-tests.log

Step "tests under AddressSanitizer and UBSan: unit, gl, window (build and run, about 150 s on 2 cores)"
Build ci-sanitize
# The GL loader unloads Mesa's driver before LeakSanitizer reports at exit;
# preloading it keeps its frames named so that tests/lsan.supp can match them.
Drivers=(/usr/lib/*/dri/swrast_dri.so)
if [ ! -e "${Drivers[0]}" ]; then
    echo "pathwick: Mesa's software driver swrast_dri.so is not under /usr/lib/*/dri (package libgl1-mesa-dri)" >&2
    exit 1
fi
ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$Root/tests/lsan.supp:print_suppressions=0 \
LD_PRELOAD=${Drivers[0]} \
    ctest --test-dir build-sanitize -L 'unit|gl|window' -j "$Jobs" --output-on-failure --no-tests=error

Step "clang, warnings as errors: build and unit tests (about 45 s on 2 cores)"
Build clang
ctest --test-dir build-clang -L unit -j "$Jobs" --output-on-failure --no-tests=error | tail -n 3

Step "the marker library's bits from other builds: copied into GNU-mode builds with FMA, through CMake under a parent's fast-math flags, i686, Windows (mingw-w64, static and DLL) under wine, aarch64 (also with FP16) and s390x under qemu, pw_marker_self_test() in each (about 4 minutes on 2 cores)"
ctest --test-dir build -L builds --output-on-failure --no-tests=error
grep -hE '^(same bits, other builds:|x87|gcc.s|windows:|pw_marker_self_test|[^ ]+: no fused)' build/Testing/Temporary/LastTest.log

Step "the marker library fuzzed: its placements and spreads under libFuzzer, AddressSanitizer and UBSan, the bounded spreads under MemorySanitizer too (about 100 s on 2 cores)"
ctest --test-dir build -L fuzz --output-on-failure --no-tests=error
grep -h '^fuzz:' build/Testing/Temporary/LastTest.log

Step "web pages and the marker's npm package: built with emscripten, tested in Node and headless Chromium, and the same bits as the native library's on the random run and the sweep (about 9 minutes on 2 cores, 7 of them the same bits)"
Build web
# axe-core, the accessibility checker the web test injects, and three.js, which
# the marker module's cameras are checked against, as their lock files pin them.
npm ci --prefix tests/web --no-audit --no-fund --silent
npm ci --prefix tests/marker/js --no-audit --no-fund --silent
ctest --test-dir build -L web --output-on-failure --no-tests=error
grep -hE '^(same bits:|time on [0-9]+ threads:)' build/Testing/Temporary/LastTest.log

Step "format and tidy (about 150 s on 2 cores)"
# The README's example keeps the layout chosen for its readers.
git ls-files -z '*.c' '*.cpp' '*.h' ':!docs/example.c' | xargs -0 clang-format --dry-run --Werror
if ! git ls-files -z '*.c' '*.cpp' | xargs -0 -P "$Jobs" -n 1 clang-tidy -p build --quiet >build/tidy.log 2>&1; then
    grep -v 'warnings generated' build/tidy.log
    exit 1
fi
echo "clang-format and clang-tidy: clean"

Step "Debian packages: lintian and the desktop entry"
rm -f build/*.deb
(cd build && cpack -G DEB >/dev/null)
Packages=(build/libpathwick-marker1_*.deb build/libpathwick-marker-dev_*.deb build/pathwick_*.deb)
for Package in "${Packages[@]}"; do
    dpkg-deb -f "$Package" Package Version Depends Recommends
done
# desktop-file-validate exits 0 on warnings too: any output is a failure.
Said=$(desktop-file-validate packaging/pathwick.desktop 2>&1)
if [ -n "$Said" ]; then
    echo "$Said" >&2
    exit 1
fi
echo "desktop-file-validate: clean"
if ! Said=$(lintian --fail-on warning --info "${Packages[@]}" 2>&1); then
    echo "$Said" >&2
    echo "pathwick: lintian found warnings or errors" >&2
    exit 1
fi
grep -v 'running with root privileges' <<<"$Said" || true
echo "lintian: no warnings or errors"

Step "the marker library as its users get it: an install, the packages, FetchContent (about 10 s)"
scripts/check-library.sh build

Step "the marker library in engines' builds: a C++-only parent as it is, unity, strict warnings, fast-math, its install, emcmake (about 20 s on 2 cores)"
scripts/check-parents.sh
