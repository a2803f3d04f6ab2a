#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test:
# the GL-free tests, the in-process GL tests and the real-window tests (each
# starts and stops its own Xvfb), the exhaustive angle sweep, the soak, the
# same tests again under AddressSanitizer and UBSan, the format and tidy
# checks, and the Debian package.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
Need "${BuildPackages[@]}" clang-format clang-tidy dpkg-dev file git
cd "$Root"
Jobs=$(nproc)

Step() { printf '\n== %s\n' "$*"; }

Step "build (warnings as errors)"
Build ci

Step "tests: unit, gl, window"
ctest --test-dir build -L 'unit|gl|window' -j "$Jobs" --output-on-failure --no-tests=error

Step "tests: exhaustive angle sweep, ${PATHWICK_SOAK_SECONDS:=60} s soak"
export PATHWICK_SOAK_SECONDS
if ! ctest --test-dir build -L 'exhaustive|soak' -j 2 -V --no-tests=error >build/long-tests.log 2>&1; then
    cat build/long-tests.log
    exit 1
fi
grep -hE 'angles checked|soak:|tests passed' build/long-tests.log

Step "tests under AddressSanitizer and UBSan: unit, gl, window"
Build ci-sanitize
# The GL loader unloads Mesa's driver before LeakSanitizer reports at exit;
# preloading it keeps its frames named so that tests/lsan.supp can match them.
Driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$Root/tests/lsan.supp:print_suppressions=0 \
LD_PRELOAD=$Driver \
    ctest --test-dir build-sanitize -L 'unit|gl|window' -j "$Jobs" --output-on-failure --no-tests=error

Step "format and tidy"
Sources=$(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror $Sources
if ! git ls-files '*.cpp' | xargs -P "$Jobs" -n 1 clang-tidy -p build --quiet >build/tidy.log 2>&1; then
    grep -v 'warnings generated' build/tidy.log
    exit 1
fi
echo "clang-format and clang-tidy: clean"

Step "Debian package"
(cd build && cpack -G DEB >/dev/null)
Package=$(ls build/pathwick_*.deb)
dpkg-deb -f "$Package" Package Version Depends
dpkg-deb -c "$Package" | grep -q './usr/bin/pathwick$' || { echo "pathwick is not in $Package" >&2; exit 1; }
echo "$Package holds usr/bin/pathwick"
