#!/usr/bin/env bash
# Seeded faults: copies the working tree (uncommitted changes included) to a
# throwaway folder, builds it, and then, one fault at a time, changes one line
# of the program or the marker library, rebuilds, and runs the unit, gl and
# window tests. Every fault must make some test fail. Run it after changing
# the tests or the code they cover; it takes some minutes and is not part of
# scripts/test.sh. It never writes to the working tree.
# Usage: mutate.sh [PREFIX]   (only the faults in files whose path starts with PREFIX, marker/ say)
set -euo pipefail
# shellcheck source=setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
Need "${BuildPackages[@]}" git

# File, the text as it stands, the faulty text, and what the slip is. "\n"
# stands for a line break. Each text must occur in its file exactly once.
Faults=(
    marker/lanes.h "const lane ex = tx * mv[0] + ty * mv[3]" "const lane ex = tx * mv[0] + ty * mv[1]" "the matrix read by rows, not columns"
    marker/lanes.h "tz * mv[7] + mv[10];" "tz * mv[7];" "the camera's translation dropped from eye space"
    marker/lanes.h "        r.dy = -ey;" "        r.dy = ey;" "eye-space y not flipped to y down"
    marker/lanes.h "lane_and(r.in_front, w > lane_of(0))" "lane_and(lane_finite(w), w != lane_of(0))" "the divide trusted behind the eye"
    marker/lanes.h "ldy = -(p[1] * ex + p[5] * ey) * l->half_y;" "ldy = (p[1] * ex + p[5] * ey) * l->half_y;" "behind, the vertical direction flipped"
    marker/lanes.h " & lane_not(lane_and(r.dx == lane_of(0), r.dy == lane_of(0)))" "" "no guard for a target on the line of sight"
    marker/lanes.h "sideways = across > along," "sideways = across >= along," "a corner taken as a side"
    marker/lanes.h "lane_clamp(l->centre_y + l->half_width * step" "lane_clamp(l->centre_y - l->half_width * step" "a flipped sign on the left and right sides"
    marker/lanes.h "x_side = lane_select(ux < lane_of(0), l->left, l->right);" "x_side = lane_select(ux < lane_of(0), l->right, l->left);" "left and right swapped"
    marker/lanes.h "lane_of(1) / lane_sqrt(sx * sx + sy * sy);" "lane_of(1) / (sx * sx + sy * sy);" "the ellipse's root forgotten"
    marker/lanes.h "x <= l->right)" "x < l->right)" "a projected point on the border taken as outside"
    marker/lanes.h "r.dx = lane_select(beyond, (cx + w) * l->half_x - l->centre_x * w, r.dx);" "r.dx = lane_select(beyond, r.dx, (cx + w) * l->half_x - l->centre_x * w);" "a tiny w's overflow not caught"
    marker/lanes.h "huge = m > lane_of(0x1p1000)," "huge = m > lane_of(DBL_MAX)," "a direction near the largest double not brought in"
    marker/lanes.h "r.distance = lane_select(distance < lane_of((double)FLT_MAX), distance, lane_of((double)FLT_MAX));" "r.distance = distance;" "the distance not saturated"
    marker/angle_lanes.h "q01 = atan_q[0] + atan_q[1] * z," "q01 = atan_q[0] - atan_q[1] * z," "the arctangent's polynomial wrong"
    marker/angle.c "rounded = side > 0 ? above : side < 0 ? below" "rounded = side > 0 ? below : side < 0 ? above" "a midpoint decided the wrong way"
    marker/simd.c "return (lane)((mask & (lane_mask)a) | (~mask & (lane_mask)b));" "return (lane)((mask & (lane_mask)b) | (~mask & (lane_mask)a));" "the SIMD select inverted"
    marker/frame.h "a.centre_x = (a.left + a.right) / 2;" "a.centre_x = frame->width / 2.0;" "the centre of the viewport, not of the inner area"
    marker/marker.c " ||\n        (projection && !all_finite(projection, 16))" "" "a non-finite projection let through"
    marker/marker.c "v->orthographic = projection && projection[3] == 0" "v->orthographic = projection && projection[3] == 1" "an orthographic projection taken as perspective"
    marker/frame.h "isfinite(inset) && inset > 0" "inset > 0" "an infinite inset taken as it is"
    marker/frame.h "    if (sum > (double)size || first > (double)size - second) {" "    if (sum > 2 * (double)size) {" "opposite insets not scaled until twice the size"
    marker/frame.h " || first > (double)size - second) {" ") {" "insets that meet by a rounding left inverted"
    marker/solve.c "        if (k == n - 1)\n            value -= mu;\n" "" "the spread's last place not shifted across the start"
    marker/solve.c "if (!(blocks[size - 2].sum * count_last > blocks[size - 1].sum * count_before))" "if (!(blocks[size - 2].sum * count_last > blocks[size - 1].sum * count_before + count_last))" "the spread's pooling stopping short"
    marker/sort.c "to[out++] = from[j].key < from[i].key ? from[j++] : from[i++];" "to[out++] = from[j].key <= from[i].key ? from[j++] : from[i++];" "the spread's sort not stable"
    marker/spread.c "const double limit = (before < after ? before : after) + TIE_PIXELS;" "const double limit = (before < after ? before : after);" "no tie within a millionth for a hidden marker"
    marker/border.c "e->k2 * (s2 * s) * rd / 3" "e->k2 * (s2 * s) * rd / 2" "the ellipse's arc length wrong"
    marker/spread.c "(size_t)capacity : n - 1;" "(size_t)capacity + 1 : n - 1;" "one more marker shown than fit"
    marker/spread.c "order_key(priority ? -(double)priority[sorted[i].index]" "order_key(priority ? (double)priority[sorted[i].index]" "the lowest priorities shown"
    marker/spread.c "        if (place == place_of_key(sorted[i].key))\n            continue;\n" "" "markers that stay placed again"
    marker/border.c "return r->width + (y - r->area.top);" "return r->width + (r->area.bottom - y);" "the right side measured upwards"
    marker/spread.c "const int all_fit = (double)n * (double)gap <= b.length;" "const int all_fit = (double)n * (double)gap < b.length;" "a full border taken as too full"
    marker/within.c "root->forward <= slack && excess <= slack && root->backward + excess <= slack;" "root->forward <= slack && excess <= slack;" "the layout test blind across the start"
    marker/within.c "const uint32_t link = !(left->last == FIXED && right->first == FIXED);" "const uint32_t link = 1;" "two obstacles held a gap apart"
    marker/within.c "return distance <= reach;" "return distance < reach;" "a dot exactly the gap from the border no obstacle"
    marker/within.c "order_key(c->priority ? -(double)c->priority[i]" "order_key(c->priority ? (double)c->priority[i]" "the HUD's lowest priorities shown first"
    marker/within.c "c->shown[j] = c->shown[j] || fits;" "c->shown[j] = 1;" "a run shown whether or not it fits"
    marker/solve.c "b->high = (t[k] + max_move) - shift;" "b->high = (t[k] + 2 * max_move) - shift;" "markers moved up to twice max_move"
    marker/solve.c "const double reach = (length - across) - last_shift;" "const double reach = length - last_shift;" "the gap across the start forgotten within bounds"
    marker/border.c "if (top <= left && top <= right && top <= bottom)" "if (top < left && top < right && top < bottom)" "a dot on a corner's diagonal given to the side, not the top"
    marker/border.c "x1 = across > 0 ? x1 : -x1;" "x1 = across >= 0 ? x1 : -x1;" "a dot on the ellipse's axis given to the bottom"
    marker/steady.c "s->tier = drawn ? 0 : !seen || time >= options->hold ? 1 : 2;" "s->tier = drawn ? 0 : 1;" "a hidden marker back before its hold is over"
    marker/steady.c "out.time = !seen || drawn != was_drawn ? 0 : s->time;" "out.time = !seen ? 0 : s->time;" "a track's time not reset when its marker turns"
    marker/within.c "const double margin = s && s->margin ? c->steady->margin : 0;" "const double margin = 0;" "a marker shown again without the margin"
    marker/within.c "return c->steady && c->steady->marker[i].sticky ? c->gap + c->steady->margin : c->gap;" "return c->gap;" "obstacles that do not stick"
    marker/within.c "sorted[j].key = steady_of(c, sorted[j].index)->tier;" "sorted[j].key = 0;" "the steady layout's tiers ignored"
    marker/within.c "aim[m] = pull > 0 ? c->places[k] + pull * pulled_offset(c, s) / (1 + pull) : c->places[k];" "aim[m] = pull > 0 ? c->places[k] + 0 * pulled_offset(c, s) : c->places[k];" "the pull ignored"
    overlay/square_edge.cpp "const float Direction[3] = {Cos, -Sin, -1};" "const float Direction[3] = {Cos, Sin, -1};" "the border point's second component flipped"
    overlay/square_edge.cpp "Marker.y - Centre" "Centre - Marker.y" "the vertex's vertical sign flipped"
    overlay/square_edge.cpp "else if (y > Size)" "else if (y >= Size)" "an off-by-one at the square's bound"
    overlay/square_edge.h "constexpr double MarkerPullIn = 1.1;" "constexpr double MarkerPullIn = 1.2;" "the pull-in changed"
    scene/keys.cpp "if (Angle > 360)" "if (Angle >= 360)" "the fold-back not strict"
    scene/keys.cpp "CameraX += Direction * Sin(Yaw);" "CameraX -= Direction * Sin(Yaw);" "the sideways step reversed"
    scene/keys.cpp "CameraY -= Direction * Sin(Pitch);" "CameraY += Direction * Sin(Pitch);" "the vertical step reversed"
    scene/keys.cpp "CameraZ -= Direction * Cos(Yaw);" "CameraZ -= Direction * Sin(Yaw);" "sine for cosine in the step"
    scene/keys.cpp "constexpr float Pi = 3.1415927F;" "constexpr float Pi = 3.1415F;" "a rounded pi"
    scene/keys.cpp "{'d', YawRight}, {'a', YawLeft}" "{'d', YawLeft}, {'a', YawRight}" "d and a swapped"
    scene/keys.cpp "if (Entry.Key == key) {" "if (Entry.Key == (key | 0x20)) {" "keys made case-insensitive"
    scene/scene_state.cpp "const float TargetWorldPosition[3] = {-1, 4, 2};" "const float TargetWorldPosition[3] = {-1, 4, 3};" "the target moved"
    scene/scene_state.cpp "float CameraZ = 60;" "float CameraZ = 61;" "the camera's start moved"
    render/frame.cpp "    glRotatef(CameraPitch, 1, 0, 0);\n    glRotatef(CameraYaw, 0, 1, 0);" "    glRotatef(CameraYaw, 0, 1, 0);\n    glRotatef(CameraPitch, 1, 0, 0);" "yaw applied before pitch"
    render/frame.cpp "glRotatef(CameraPitch, 1, 0, 0);" "glRotatef(-CameraPitch, 1, 0, 0);" "the pitch turned the other way"
    render/frame.cpp "glTranslated(-static_cast<double>(CameraX)," "glTranslated(static_cast<double>(CameraX)," "the camera's x not negated"
    render/frame.cpp "gluPerspective(60.0," "gluPerspective(65.0," "the field of view changed"
    render/frame.cpp "glClearColor(0.4F, 0.4F, 0.4F, 1.0F);" "glClearColor(0.4F, 0.4F, 0.45F, 1.0F);" "the background changed"
    render/frame.cpp "    glEnable(GL_DEPTH_TEST);\n" "" "no depth test"
    render/frame.cpp "    glEnable(GL_LIGHTING);\n" "" "no lighting"
    render/frame.cpp "glutSolidCube(2.0);" "glutSolidCube(2.2);" "the cube's edge changed"
    render/frame.cpp "(height > 0 ? height : 1)" "height" "no guard for a zero-height window"
    render/frame.cpp "glViewport(0, 0, width, height);" "glViewport(0, 0, width, width);" "the viewport's height from its width"
    render/target_marker.cpp "glOrtho(0, OverlaySize, OverlaySize, 0, -1, 1);" "glOrtho(0, OverlaySize, 0, OverlaySize, -1, 1);" "the overlay's y axis not flipped"
    render/target_marker.cpp "glPointSize(10);" "glPointSize(8);" "a smaller marker"
    render/target_marker.cpp "    glMatrixMode(GL_PROJECTION);\n    glPopMatrix();\n" "" "the projection not popped"
    render/target_marker.cpp "    glTranslatef(static_cast<float>(OverlayCentre), static_cast<float>(OverlayCentre), 0);\n" "" "the overlay's origin not moved to its centre"
    app/main.cpp "glutCreateWindow(\"A Pathwick OpenGL Window\");" "glutCreateWindow(\"A Pathwick OpenGL window\");" "the caption changed"
    app/main.cpp "    glutIdleFunc(RenderFrame);\n" "" "no idle callback"
    app/main.cpp "glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);" "glutInitDisplayMode(GLUT_DOUBLE);" "no depth buffer"
    app/main.cpp "    CompleteGeometryArgument(argc, argv, Window);\n" "" "-geometry passed to GLUT as given"
)

Jobs=$(nproc)
Work=$(mktemp -d /tmp/pathwick-mutate.XXXXXX)
trap 'rm -rf "$Work"' EXIT
# The files git knows and the new ones it does not ignore, as they are now.
(cd "$Root" && git ls-files -z -c -o --exclude-standard | tar -cf - --null --ignore-failed-read -T - 2>/dev/null) |
    tar -xf - -C "$Work"

Log=$Work/log
Rebuild() { cmake --build "$Work/build" -j "$Jobs" >"$Log" 2>&1; }
# The names of the tests that failed, at most three.
RunTests() {
    ctest --test-dir "$Work/build" -L 'unit|gl|window' -j "$Jobs" --stop-on-failure >"$Log" 2>&1 && return 0
    sed -n '/The following tests FAILED/,$p' "$Log" | grep -oE '^[[:space:]]*[0-9]+ - [^ ]+' |
        sed -E 's/^[[:space:]]*[0-9]+ - //' | head -n 3 | paste -sd ',' - | sed 's/,/, /g'
    return 1
}

echo "mutate: building a copy of the tree in $Work (about a minute)"
if ! { cmake -S "$Work" -B "$Work/build" -DCMAKE_BUILD_TYPE=Release -DPATHWICK_BENCH=OFF >"$Log" 2>&1 && Rebuild; }; then
    cat "$Log" >&2
    echo "mutate: the unchanged copy does not build" >&2
    exit 1
fi
if ! Failed=$(RunTests); then
    echo "mutate: the unchanged copy already fails: $Failed" >&2
    exit 1
fi

Only=${1:-}
if [ -n "$Only" ]; then
    Chosen=()
    for ((i = 0; i < ${#Faults[@]}; i += 4)); do
        [[ ${Faults[i]} == "$Only"* ]] && Chosen+=("${Faults[@]:i:4}")
    done
    Faults=("${Chosen[@]}")
fi
Count=$((${#Faults[@]} / 4))
echo "mutate: $Count faults, one at a time (about 20 s each on 15 cores)"
Caught=0 Missed=0 Errors=0
for ((i = 0; i < ${#Faults[@]}; i += 4)); do
    File=${Faults[i]}
    printf -v Old '%b' "${Faults[i + 1]}"
    printf -v New '%b' "${Faults[i + 2]}"
    What=${Faults[i + 3]}
    Original=$(<"$Work/$File")
    Rest=${Original#*"$Old"}
    if [ "$Rest" = "$Original" ] || [[ $Rest == *"$Old"* ]]; then
        printf 'ERROR   %-48s its text is not in %s exactly once\n' "$What" "$File"
        Errors=$((Errors + 1))
        continue
    fi
    printf '%s\n' "${Original/"$Old"/"$New"}" >"$Work/$File"
    if ! Rebuild; then
        printf 'ERROR   %-48s the faulty copy does not build\n' "$What"
        Errors=$((Errors + 1))
    elif Failed=$(RunTests); then
        printf 'MISSED  %-48s no test failed\n' "$What"
        Missed=$((Missed + 1))
    else
        printf 'caught  %-48s by %s\n' "$What" "$Failed"
        Caught=$((Caught + 1))
    fi
    printf '%s\n' "$Original" >"$Work/$File"
done
Rebuild || true
echo "mutate: $Caught caught, $Missed missed, $Errors errors"
[ "$Missed" = 0 ] && [ "$Errors" = 0 ]
