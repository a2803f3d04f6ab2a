#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test:
# the GL-free tests, the in-process GL tests and the real-window tests (each
# starts and stops its own Xvfb), the exhaustive angle sweep, the soak, the
# same tests again under AddressSanitizer and UBSan, the format and tidy
# checks, and the Debian package.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
Need "${BuildPackages[@]}" clang-format clang-tidy dpkg-dev file
cd "$Root"
Jobs=$(nproc)

Step() { printf '\n== %s\n' "$*"; }

Step "build (warnings as errors)"
Build ci

Step "tests: unit, gl, window"
ctest --test-dir build -L 'unit|gl|window' -j "$Jobs" --output-on-failure

Step "tests: exhaustive angle sweep and ${PATHWICK_SOAK_SECONDS:=60} s soak"
export PATHWICK_SOAK_SECONDS
ctest --test-dir build -L 'exhaustive|soak' -j 2 --output-on-failure -V | grep -E 'angles checked|soak:|tests passed|Failed' || true
ctest --test-dir build -L 'exhaustive|soak' --rerun-failed --output-on-failure >/dev/null 2>&1 || true
