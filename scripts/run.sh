#!/usr/bin/env bash
# Builds the viewer and starts it. With no display it runs under a virtual X
# server instead, saves a screenshot of the first frame and prints its path:
# PATHWICK_SCREENSHOT, a name ending in .png, or build/first-frame.png.
set -euo pipefail
Shot=${PATHWICK_SCREENSHOT:-}
if [ -z "${DISPLAY:-}" ] && [ -n "$Shot" ] && [[ "${Shot,,}" != *.png ]]; then
    echo "pathwick: PATHWICK_SCREENSHOT must name a .png file, not $Shot" >&2
    exit 2
fi
# shellcheck source=setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
Need "${BuildPackages[@]}"
Build release "about 25 s on 2 cores the first time"
if [ -n "${DISPLAY:-}" ]; then
    exec "$Root/build/bin/pathwick" "$@"
fi
Shot=${Shot:-$Root/build/first-frame.png}
"$Root/build/bin/pathwick-snapshot" "$Shot"
echo "$Shot"
