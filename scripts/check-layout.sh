#!/usr/bin/env bash
# Fails when an include breaks the layering of the tree: app -> render ->
# {scene, overlay -> marker}, where the marker library's header is
# <pathwick/marker.h>; marker, overlay, scene and views (the test views that
# tests, bench and docs share) include no OpenGL, GLUT or X header; and
# nothing outside app/ includes app/ (but the web build's stand-in for
# app/geometry.cpp, which implements its header). Run by scripts/test.sh.
set -euo pipefail
Root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$Root"

# The project folders each folder's files may include from; pathwick/ is the
# marker library's public header, and marker/ its internal ones, which only its
# tests and benchmarks take.
declare -A Allowed=(
    [marker]="pathwick"
    [overlay]="overlay pathwick"
    [scene]="scene"
    [render]="render scene overlay"
    [app]="app render scene"
    [xdriver]="xdriver"
    [tools]="tools xdriver render scene overlay"
    [tests]="tests xdriver scene overlay render pathwick views marker"
    [bench]="bench xdriver scene overlay render pathwick views marker"
    [web]="web app scene"
    [docs]="pathwick views"
    [views]="views"
)
# Folders that must stay free of any graphics or windowing header.
Pure="marker overlay scene views"

Broken=0
while IFS= read -r -d '' File; do
    Folder=${File%%/*}
    if [ -z "${Allowed[$Folder]+set}" ]; then
        echo "check-layout: $File: folder $Folder/ has no rule in scripts/check-layout.sh" >&2
        Broken=1
        continue
    fi
    while IFS=: read -r Line Text; do
        Included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*)[">].*/\1/' <<<"$Text")
        Top=${Included%%/*}
        if [[ $Text == *'"'* && $Included == */* && " ${Allowed[$Folder]} " != *" $Top "* ]]; then
            echo "check-layout: $File:$Line includes $Included; $Folder/ may include only from: ${Allowed[$Folder]}" >&2
            Broken=1
        fi
        if [[ " $Pure " == *" $Folder "* && $Included =~ ^(GL|GLES|GLUT|X11|EGL)/ ]]; then
            echo "check-layout: $File:$Line includes $Included; $Folder/ stays free of OpenGL and X" >&2
            Broken=1
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$File" || true)
done < <(git ls-files -z '*.c' '*.cpp' '*.h')
[ "$Broken" = 0 ] && echo "check-layout: every include follows the layering"
exit "$Broken"
