#!/usr/bin/env bash
# Builds and runs the benchmarks: the usual ways of placing a marker against
# the library over a million random views, a HUD's two layouts over scripted
# flights, the marker arithmetic per call and per target, a frame against an
# empty frame in one window, and start-up to the first frame. With no display the benchmark starts a virtual X server of its
# own. Arguments go to the Google Benchmark program.
set -euo pipefail
# shellcheck source=setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
Need "${BuildPackages[@]}"
Build release "about 25 s on 2 cores the first time"
echo "cores: $(nproc)"
"$Root/build/bench/pathwick_mistakes"
echo
"$Root/build/bench/pathwick_flight"
echo
exec "$Root/build/bench/pathwick_bench" "$@"
