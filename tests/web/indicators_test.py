#!/usr/bin/env python3
"""The marker library's example page in a real browser.

Serves the web build's folder on 127.0.0.1, opens indicators.html in headless
Chromium through Selenium, turns the camera with keys and, on a phone, with
taps on its buttons, and finds each target's arrow or dot on the canvas by its
colour. The C library, asked through marker_answers with the page's own
matrices, targets and frame, says where each must be: placed, or spread by
the steady layout with the page's gap and max_move, replayed over every view
the page has spread since its layout last started afresh with the seconds
the page counted between them, the hidden ones not drawn and counted in a
badge by the arrow that shows them; an arrow behind must be hollow, one in
front filled. After every key the page's layout must be that replay's; the
page's clock (performance.now) is the test's, a quarter of a second a key,
so that its holds run out alike on every run.
From the boxes the page says it drew, checked against the canvas's pixels,
nothing it draws (arrows, dots, distance labels, badges) may overlap anything
else, in every view that spreads, upright and on its side on a phone; a dot
that would cover a nearer one's is drawn as part of it, in its badge. The
camera must be where the keys turned it, and the page's screenshot must still
look as docs/indicators-page.png shows it. Also checked:
keys do nothing unless the view has the focus, Tab moves the focus in and
out, a phone upright and on its side shows the view and every button at once,
each big enough for a finger, with arrows as large in CSS pixels as on the
desktop, a held button repeats until its finger lifts or slides off, a 320
pixel wide screen does not scroll sideways, the console stays free of
warnings and errors, and axe-core finds nothing on the page. Opened as a
file, where no module can be imported, the page says that it needs HTTP and
how to serve it.
"""

import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from web_test import (FINGER, NARROWEST, ON_ITS_SIDE, PHONE, SOURCE, browser, emulate, fail, finger, middle,
                      quiet_console, require_accessible, serve, touch)

PAGE = "indicators.html"
PAGE_PICTURE = os.path.join(SOURCE, "docs", "indicators-page.png")
# The page's steps: degrees a key turns the camera.
YAW_STEP, PITCH_STEP = 10, 5
# What each button presses, by its name.
BUTTONS = {"turn left": Keys.ARROW_LEFT, "turn right": Keys.ARROW_RIGHT, "look up": Keys.ARROW_UP,
           "look down": Keys.ARROW_DOWN, "spread": "s", "ellipse": "e"}
# Key sequences as a user types them, and a name for each; the page's picture
# is taken after the second. Spreading starts on; "s" turns it off and on.
SEQUENCES = [
    ("start", ""),
    ("turned right, looking up a little", Keys.ARROW_RIGHT * 2 + Keys.ARROW_UP),
    ("the same, not spread", Keys.ARROW_RIGHT * 2 + Keys.ARROW_UP + "s"),
    ("turned left", Keys.ARROW_LEFT * 3),
    ("a quarter right, looking up", Keys.ARROW_RIGHT * 9 + Keys.ARROW_UP * 3),
    ("turned round, the ellipse", Keys.ARROW_LEFT * 18 + "e"),
    ("turned round, the ellipse, not spread", Keys.ARROW_LEFT * 18 + "es"),
    ("looking down and right, spread again", Keys.ARROW_DOWN * 4 + Keys.ARROW_RIGHT * 4 + "ss"),
]
# Pure white is the badges' alone, this grey the distance labels'.
BADGE = "#ffffff"
LABEL = 0xe8e8e8
STATE_NAMES = ["none", "on screen", "off screen", "behind", "hidden"]

# The canvas's pixels, read through a copy: the browser warns against reading
# one canvas again and again.
READ_CANVAS = """
const canvas = document.getElementById('view');
const copy = document.createElement('canvas');
copy.width = canvas.width; copy.height = canvas.height;
copy.getContext('2d').drawImage(canvas, 0, 0);
const pixels = copy.getContext('2d').getImageData(0, 0, copy.width, copy.height).data;
"""

# Each colour's pixels on the canvas, exactly that colour: count and centre;
# then whether the pixel under each of `points` is its colour.
FIND_COLOURS = READ_CANVAS + """
const [colours, points] = arguments;
const index = new Map(colours.map((c, k) => [parseInt(c.substr(1), 16), k]));
const found = colours.map(() => [0, 0, 0]);
for (let i = 0; i < pixels.length; i += 4) {
    const k = index.get(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
    if (k === undefined || pixels[i + 3] !== 255) continue;
    const p = i / 4;
    found[k][0] += 1; found[k][1] += p % canvas.width + 0.5; found[k][2] += Math.floor(p / canvas.width) + 0.5;
}
const under = points.map(([x, y, k]) => {
    const i = 4 * (Math.floor(y) * canvas.width + Math.floor(x));
    return (pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]) === parseInt(colours[k].substr(1), 16) &&
        pixels[i + 3] === 255;
});
return [found.map(([n, x, y]) => [n, n ? x / n : 0, n ? y / n : 0]), under];
"""

# The bounding box, in device pixels, of each of `colours`' pixels that are
# exactly that colour, [left, top, right, bottom] or null; the pure white
# pixels in each badge's box; and of the white and the labels' grey, those
# that lie in none of their own boxes.
FIND_EXTENTS = READ_CANVAS + """
const [colours, badgeBoxes, labelBoxes, label] = arguments;
const index = new Map(colours.map((c, k) => [parseInt(c.substr(1), 16), k]));
const extents = colours.map(() => null);
const within = ([l, t, r, b], x, y) => x >= l && x <= r && y >= t && y <= b;
const inside = (boxes, x, y) => boxes.some((box) => within(box, x, y));
const white = badgeBoxes.map(() => 0);
let strayWhite = 0, strayLabel = 0;
for (let i = 0; i < pixels.length; i += 4) {
    if (pixels[i + 3] !== 255) continue;
    const rgb = pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2];
    const x = i / 4 % canvas.width, y = Math.floor(i / 4 / canvas.width);
    if (rgb === 0xffffff) {
        badgeBoxes.forEach((box, k) => { white[k] += within(box, x + 0.5, y + 0.5); });
        strayWhite += !inside(badgeBoxes, x + 0.5, y + 0.5);
        continue;
    }
    if (rgb === label) { strayLabel += !inside(labelBoxes, x + 0.5, y + 0.5); continue; }
    const k = index.get(rgb);
    if (k === undefined) continue;
    const e = extents[k];
    extents[k] = e ? [Math.min(e[0], x), Math.min(e[1], y), Math.max(e[2], x + 1), Math.max(e[3], y + 1)]
                   : [x, y, x + 1, y + 1];
}
return [extents, white, strayWhite, strayLabel];
"""

LAYOUT = """
const box = e => { const b = e.getBoundingClientRect();
                   return {name: e.textContent.trim(), left: b.left, top: b.top, right: b.right, bottom: b.bottom,
                           width: b.width, height: b.height}; };
return {width: innerWidth, height: innerHeight, scrolled: [scrollX, scrollY],
        scroll: document.documentElement.scrollWidth, view: box(document.getElementById('view')),
        buttons: [...document.querySelectorAll('#controls button')].map(box)};
"""


def bits(value):
    """A number's nearest float, as marker_answers reads it: 8 hex digits."""
    return f"{struct.unpack('<I', struct.pack('<f', value))[0]:08x}"


def floats(hex_words):
    return [struct.unpack("<f", struct.pack("<I", int(word, 16)))[0] for word in hex_words]


def frame_words(frame):
    insets = frame["insets"]
    words = [bits(v) for v in (frame["width"], frame["height"], insets["left"], insets["top"], insets["right"],
                               insets["bottom"])]
    return words + [str({"rectangle": 0, "ellipse": 1}[frame["shape"]])]


# The page's clock, which the test moves: performance.now() in ms.
CLOCK = ("{ window.pathwickClock = 0; const real = performance.now.bind(performance); "
         "performance.now = () => window.pathwickClock ?? real(); }")
# What the clock moves on for each key or tap: in ms, half the page's hold.
KEY_MS = 250


def tick(driver):
    driver.execute_script(f"window.pathwickClock += {KEY_MS}")


def answer(answers, mode, lines):
    said = subprocess.run([answers, mode], input="\n".join(lines) + "\n", capture_output=True, text=True,
                          check=True).stdout
    return [line.split() for line in said.split("\n") if line]


def placed_markers(answers, views, targets):
    """The C library's markers for `targets` through each of `views` (its modelView, projection and frame): for
    each view, each marker's state and its x, y, angle and distance as hex words."""
    lines = []
    for view in views:
        for i in range(0, len(targets), 3):
            words = [bits(v) for v in view["modelView"] + view["projection"] + targets[i:i + 3]]
            lines.append(" ".join(words + frame_words(view["frame"])))
    said = [(int(words[-5]), words[-4:]) for words in answer(answers, "--views", lines)]
    count = len(targets) // 3
    return [said[k * count:(k + 1) * count] for k in range(len(views))]


def c_markers(answers, view):
    """The C library's markers for the page's targets through the page's view:
    placed, then, if it spreads, spread by the steady layout with the page's
    options, replayed over every view it spread since it started afresh, each
    with its dt. Each has its state, x, y, angle and distance, and the index of
    the marker that shows it."""
    placed = placed_markers(answers, [view], view["targets"])[0]
    markers = [{"state": state, "x": x, "y": y, "angle": angle, "distance": distance, "shown_as": i}
               for i, (state, words) in enumerate(placed) for x, y, angle, distance in [floats(words)]]
    if view["gap"] is None:
        return markers
    calls = view["calls"]
    if not calls or calls[-1]["modelView"] != view["modelView"] or calls[-1]["frame"] != view["frame"]:
        fail(f"the page's last spread is not of the view it shows: {calls[-1:] or 'none'}")
    steady = view["steady"]
    options = [bits(steady[name]) for name in ("gap", "maxMove", "hold", "margin", "pull")]
    flags = "1" if steady["clearOfOnScreen"] else "0"
    lines = []
    for call, placed_then in zip(calls, placed_markers(answers, calls, view["targets"])):
        line = ["1", *frame_words(call["frame"])[:7], *options, flags, bits(call["dt"]), str(len(placed_then)), "-"]
        for state, words in placed_then:
            line += [str(state), *words]
        lines.append(" ".join(line + ["-"]))
    words = answer(answers, "--steady-layouts", lines)[-1]
    after = words[words.index("=") + 1:]
    if after[0] != "1":
        fail(f"pw_marker_spread_steady refused the page's layout: {lines[-1]}")
    for i, m in enumerate(markers):
        state, x, y, shown_as = after[1 + 4 * i:5 + 4 * i]
        m["state"], m["shown_as"] = int(state), int(shown_as)
        m["x"], m["y"] = floats([x, y])
    return markers


def check_layout(name, view, markers):
    """The page's markers, state, x and y, bit for bit the C library's replay of its steady layout."""
    said = view["markers"]
    for i, m in enumerate(markers):
        if (said["state"][i], bits(said["x"][i]), bits(said["y"][i])) != (m["state"], bits(m["x"]), bits(m["y"])):
            fail(f"{name}: target {i} is {STATE_NAMES[said['state'][i]]} at ({said['x'][i]}, {said['y'][i]}) on the "
                 f"page, {STATE_NAMES[m['state']]} at ({m['x']}, {m['y']}) in the C library's steady layout")


def type_checked(driver, answers, name, element, keys):
    """Types `keys` into `element` one at a time, a quarter of a second apart on the page's clock, checking the
    page's layout after each."""
    for k in range(len(keys) + 1):
        if k:
            tick(driver)
            element.send_keys(keys[k - 1])
        view = view_of(driver)
        check_layout(f"{name}, after {k} keys", view, c_markers(answers, view))


def expected_model_view(yaw, pitch):
    """The camera after the keys: turned by yaw, then pitch, column-major."""
    y, p = math.radians(yaw), math.radians(pitch)
    cy, sy, cp, sp = math.cos(y), math.sin(y), math.cos(p), math.sin(p)
    return [cy, -sy * sp, -sy * cp, 0, 0, cp, -sp, 0, sy, cy * sp, cy * cp, 0, 0, 0, 0, 1]


def open_page(driver, url):
    driver.get(url)
    end = time.monotonic() + 30
    while not driver.execute_script("return !!window.indicatorView"):
        if time.monotonic() > end:
            quiet_console(driver, PAGE)
            fail(f"{PAGE} never drew its view")
        time.sleep(0.02)


def view_of(driver):
    return driver.execute_script("return window.indicatorView")


def after_keys(keys):
    """The camera's yaw and pitch, its shape and whether it spreads, after `keys` from the start."""
    yaw = YAW_STEP * (keys.count(Keys.ARROW_RIGHT) - keys.count(Keys.ARROW_LEFT))
    pitch = PITCH_STEP * (keys.count(Keys.ARROW_UP) - keys.count(Keys.ARROW_DOWN))
    return yaw, pitch, ("rectangle", "ellipse")[keys.count("e") % 2], keys.count("s") % 2 == 0


def check_markers(driver, answers, name, keys):
    """Each target's arrow or dot where the C library puts it, hollow behind
    and filled in front, none for a hidden one, and a badge by each arrow that
    shows hidden ones, with their count; returns how many were checked."""
    view = view_of(driver)
    yaw, pitch, shape, spread = after_keys(keys)
    if (view["yaw"], view["pitch"], view["frame"]["shape"], view["gap"] is not None) != (yaw, pitch, shape, spread):
        fail(f"{name}: the camera is turned {view['yaw']}, {view['pitch']}, {view['frame']['shape']}, gap "
             f"{view['gap']}; expected {yaw}, {pitch}, {shape}, {'spread' if spread else 'not spread'}")
    if max(abs(a - b) for a, b in zip(view["modelView"], expected_model_view(yaw, pitch))) > 1e-6:
        fail(f"{name}: the page's model-view {view['modelView']} is not the camera's")
    colours = view["colours"]
    if len(colours) < 40 or len(set(colours)) != len(colours) or BADGE in colours \
            or len(colours) != len(view["targets"]) // 3:
        fail(f"{name}: the page's {len(colours)} colours are not one for each of 40 or more targets, all different")
    markers = c_markers(answers, view)
    sx, sy = view["scale"]
    drawn = [m for m in markers if m["state"] in (1, 2, 3)]
    points = [[m["x"] * sx, m["y"] * sy, i] for i, m in enumerate(markers)]
    found, under = driver.execute_script(FIND_COLOURS, colours, points)
    checked = 0
    merged = check_merged(name, view, markers)
    for i, (m, (count, x, y)) in enumerate(zip(markers, found)):
        what = f"{name}: target {i} ({colours[i]})"
        if m["state"] in (0, 4) or i in merged:
            if count:
                kind = "has its dot under a nearer one's" if i in merged else "hides it" if m["state"] else \
                    "has no marker"
                fail(f"{what}: the C library {kind}, the canvas has {count} pixels of it")
            continue
        # Another marker close by may cover part of this one (labels go under them).
        if any(math.hypot(m["x"] - o["x"], m["y"] - o["y"]) < 26 for o in drawn if o is not m):
            continue
        # Sized in CSS pixels: the pixels of a dot or an arrow grow with the density.
        smallest = {1: 70, 2: 80, 3: 40}[m["state"]] * sx * sy
        if count < smallest or math.hypot(x - m["x"] * sx, y - m["y"] * sy) > 1:
            kind = {1: "dot", 2: "arrow", 3: "hollow arrow"}[m["state"]]
            fail(f"{what}: expected its {kind} at ({m['x'] * sx:.2f}, {m['y'] * sy:.2f}), observed {count} pixels "
                 f"centred at ({x:.2f}, {y:.2f})")
        if under[i] == (m["state"] == 3):
            fail(f"{what}: its arrow is {'filled' if under[i] else 'hollow'}, but the target is "
                 f"{'behind' if m['state'] == 3 else 'in front'}")
        checked += 1
    # Spread, most stand clear; placed, the markers of nearby targets pile up, and a few stand alone.
    if 2 * checked < len(drawn) if spread else checked < 5:
        fail(f"{name}: only {checked} of {len(drawn)} markers stand clear enough of the others to check")
    # The badges: the count the page drew by each arrow, and its white pixels near that arrow alone.
    hidden = [sum(1 for o in markers if o["shown_as"] == i and o is not m) +
              sum(1 for j in merged if merged[j] == i) for i, m in enumerate(markers)]
    if view["badges"] != hidden:
        fail(f"{name}: the page's badges count {view['badges']}, the C library's shown_as and the dots drawn as "
             f"part of others {hidden}")
    labels = check_boxes(driver, name, view, markers, merged)
    return checked, sum(hidden), labels, len(drawn) - len(merged)


def overlap(a, b):
    """How far two boxes [left, top, right, bottom] overlap: the lesser of their overlaps across and down."""
    return min(a[2], b[2]) - max(a[0], b[0]), min(a[3], b[3]) - max(a[1], b[1])


def check_merged(name, view, markers):
    """The dots the page drew as part of another: each on screen, under the
    dot of a nearer target (their dots' boxes overlap) that the page drew, and
    every dot that overlaps a nearer drawn one so drawn; returns them, each
    with the target that shows it."""
    merged = {i: r for i, r in enumerate(view["mergedInto"]) if r >= 0}
    near = lambda i, j: abs(markers[i]["x"] - markers[j]["x"]) < 12 and abs(markers[i]["y"] - markers[j]["y"]) < 12
    for i, r in merged.items():
        if markers[i]["state"] != 1 or markers[r]["state"] != 1 or r in merged or not near(i, r) or \
                (markers[r]["distance"], r) > (markers[i]["distance"], i):
            fail(f"{name}: the page draws target {i}'s dot as part of target {r}'s, which is not a nearer dot "
                 f"that it would cover")
    dots = sorted((m["distance"], i) for i, m in enumerate(markers) if m["state"] == 1)
    for k, (_, i) in enumerate(dots):
        if i not in merged and any(near(i, j) and j not in merged for _, j in dots[:k]):
            fail(f"{name}: target {i}'s dot covers a nearer one's, and the page draws both")
    return merged


def check_boxes(driver, name, view, markers, merged):
    """The boxes the page says it drew: one arrow or dot for each marker it
    draws, every pixel of that marker's colour inside it, every label's and
    badge's pixels inside their boxes, a badge by each arrow or dot that shows
    others, and, spread, no two boxes overlapping (not spread, the arrows pile
    up, but no label, badge or dot covers anything); returns the labels drawn."""
    boxes, sx, sy = view["boxes"], *view["scale"]
    own = {}
    for b in boxes:
        if b["kind"] in ("arrow", "dot"):
            if b["target"] in own:
                fail(f"{name}: the page drew target {b['target']} twice")
            own[b["target"]] = b
    for i, m in enumerate(markers):
        kind = None if i in merged else {1: "dot", 2: "arrow", 3: "arrow"}.get(m["state"])
        if (own[i]["kind"] if i in own else None) != kind:
            fail(f"{name}: target {i} ({STATE_NAMES[m['state']]} in C) is drawn as {own.get(i, {}).get('kind')}")
    showing = {i for i, m in enumerate(markers) for o in markers if o["shown_as"] == i and o is not m} | \
        set(merged.values())
    badged = {b["target"] for b in boxes if b["kind"] == "badge"}
    if badged != showing:
        fail(f"{name}: badges by targets {sorted(badged)}, but targets {sorted(showing)} show hidden ones")
    device = lambda b: [b[0] * sx, b[1] * sy, b[2] * sx, b[3] * sy]
    badges = [b for b in boxes if b["kind"] == "badge"]
    extents, white, stray_white, stray_label = driver.execute_script(
        FIND_EXTENTS, view["colours"], [device(b["box"]) for b in badges],
        [device(b["box"]) for b in boxes if b["kind"] == "label"], LABEL)
    for b, n in zip(badges, white):
        m = markers[b["target"]]
        left, top, right, bottom = b["box"]
        reach = math.hypot(max(left - m["x"], 0, m["x"] - right), max(top - m["y"], 0, m["y"] - bottom))
        if n < 40 * sx * sy or reach > 50:
            fail(f"{name}: the badge of target {b['target']} has {n} white pixels, {reach:.1f} px from its arrow")
    for i, b in own.items():
        drawn, allowed = extents[i], device(b["box"])
        if drawn and (drawn[0] < allowed[0] - 1 or drawn[1] < allowed[1] - 1 or drawn[2] > allowed[2] + 1 or
                      drawn[3] > allowed[3] + 1):
            fail(f"{name}: target {i}'s {b['kind']} covers device pixels {drawn}, outside its box {allowed}")
    if stray_white or stray_label:
        fail(f"{name}: {stray_white} badge pixels and {stray_label} label pixels outside the boxes the page drew")
    spread = view["gap"] is not None
    for k, a in enumerate(boxes):
        for b in boxes[:k]:
            if not spread and "arrow" in (a["kind"], b["kind"]) and {a["kind"], b["kind"]} <= {"arrow", "dot"}:
                continue
            across, down = overlap(a["box"], b["box"])
            if across > 0 and down > 0:
                fail(f"{name}: the {a['kind']} of target {a['target']} at {[round(v, 1) for v in a['box']]} "
                     f"overlaps the {b['kind']} of target {b['target']} at {[round(v, 1) for v in b['box']]}")
    return sum(b["kind"] == "label" for b in boxes)


def check_focus(driver, url):
    """Keys reach the view only while it has the focus; Tab goes in and out."""
    open_page(driver, url)
    if driver.execute_script("return document.activeElement === document.getElementById('view')"):
        fail("the view takes the focus by itself when the page opens")
    ActionChains(driver).send_keys(Keys.ARROW_LEFT * 2).perform()
    if view_of(driver)["yaw"] != 0:
        fail("keys turned the camera while the view did not have the focus")
    ActionChains(driver).send_keys(Keys.TAB).perform()
    if not driver.execute_script("return document.activeElement === document.getElementById('view')"):
        fail("Tab does not bring the focus to the view")
    ActionChains(driver).send_keys(Keys.ARROW_RIGHT).perform()
    if view_of(driver)["yaw"] != YAW_STEP:
        fail("a key did not turn the camera while the view had the focus")
    ActionChains(driver).send_keys(Keys.TAB).perform()
    if driver.execute_script("return document.activeElement === document.getElementById('view')"):
        fail("Tab does not take the focus out of the view")
    ActionChains(driver).send_keys(Keys.ARROW_RIGHT).perform()
    if view_of(driver)["yaw"] != YAW_STEP:
        fail("keys turned the camera after the focus had left the view")


def check_opened_as_a_file(driver, page):
    """From file:// the page says it needs HTTP and names scripts/web.sh, and the console stays quiet."""
    driver.get("file://" + os.path.abspath(os.path.join(page, PAGE)))
    end = time.monotonic() + 10
    while not driver.find_element("id", "needs-http").is_displayed():
        if time.monotonic() > end:
            fail(f"{PAGE} opened as a file does not say that it needs HTTP")
        time.sleep(0.02)
    said = driver.find_element("id", "needs-http").text
    if "HTTP" not in said or "scripts/web.sh" not in said:
        fail(f"{PAGE} opened as a file says {said!r}, without HTTP and scripts/web.sh")
    for part in ("view", "controls"):
        if driver.find_element("id", part).is_displayed():
            fail(f"{PAGE} opened as a file still shows its {part}, which cannot work")
    quiet_console(driver, f"{PAGE} opened as a file")


def check_fits(driver, size, touch_screen):
    """At `size`, nothing scrolls sideways; on a touch screen the view and every
    button are on the screen at once, each at least a finger's size."""
    layout = driver.execute_script(LAYOUT)
    where = f"at {size[0]} by {size[1]}"
    if [layout["width"], layout["height"]] != list(size) or layout["scrolled"] != [0, 0]:
        fail(f"{where}: the viewport is {layout['width']} by {layout['height']}, scrolled by {layout['scrolled']}")
    if layout["scroll"] > size[0]:
        fail(f"{where}: the page is {layout['scroll']} wide: it scrolls sideways")
    if sorted(box["name"] for box in layout["buttons"]) != sorted(BUTTONS):
        fail(f"{where}: the buttons are {[box['name'] for box in layout['buttons']]}")
    for box in [layout["view"], *layout["buttons"]] if touch_screen else [layout["view"]]:
        name = box["name"] or "the view"
        if box["left"] < 0 or box["top"] < 0 or box["right"] > size[0] or box["bottom"] > size[1]:
            fail(f"{where}: {name} is not all on the screen: {box}")
        if box is not layout["view"] and (box["width"] < FINGER or box["height"] < FINGER):
            fail(f"{where}: \"{name}\" is {box['width']:.0f} by {box['height']:.0f} CSS pixels, "
                 f"under {FINGER} by {FINGER}")


def button(driver, name):
    found = [b for b in driver.find_elements("css selector", "#controls button") if b.accessible_name == name]
    if len(found) != 1:
        fail(f"expected one button named \"{name}\", found {len(found)}")
    return found[0]


def check_phone(driver, url, axe, answers):
    """A phone: upright and on its side, the view and every button at once;
    taps on the buttons turn the camera and switch spreading and the shape,
    the markers where the C library puts them at 3 device pixels a CSS pixel,
    upright and on its side;
    a held turn repeats, and stops when its finger lifts or slides off."""
    emulate(driver, PHONE, touch=True)
    open_page(driver, url)
    check_fits(driver, PHONE, True)
    require_accessible(driver, axe, "the page on a phone")
    counts = []
    taps = [("turn right", "turn right", "look up"), ("spread",), ("spread", "ellipse")]
    keys = ""
    for names in taps:
        for name in names:
            tick(driver)
            touch(driver, button(driver, name))
            keys += BUTTONS[name]
        counts.append(check_markers(driver, answers, f"a phone, after taps on {', '.join(names)}", keys))
    pressed = [b.get_attribute("aria-pressed") for b in (button(driver, "spread"), button(driver, "ellipse"))]
    if pressed != ["true", "true"]:
        fail(f"after taps that turn both on, \"spread\" and \"ellipse\" say aria-pressed {pressed}")

    turn = button(driver, "turn left")
    for how in ("lifts", "slides off"):
        start = view_of(driver)["yaw"]
        x, y = middle(driver, turn)
        finger(driver, "touchStart", x, y)
        time.sleep(1.0)
        if how == "slides off":
            finger(driver, "touchMove", x, y - 2 * turn.rect["height"])
        else:
            finger(driver, "touchEnd")
        held = (start - view_of(driver)["yaw"]) // YAW_STEP
        time.sleep(0.5)
        more = (start - view_of(driver)["yaw"]) // YAW_STEP - held
        if how == "slides off":
            finger(driver, "touchEnd")
        if held < 3 or more:
            fail(f"a hold of 1 s on \"turn left\" whose finger {how} turned {held} steps, then {more} more")
    quiet_console(driver, "the phone")

    emulate(driver, ON_ITS_SIDE, touch=True)
    open_page(driver, url)
    check_fits(driver, ON_ITS_SIDE, True)
    require_accessible(driver, axe, "the page on a phone on its side")
    names = ("turn left", "turn left", "look down")
    for name in names:
        tick(driver)
        touch(driver, button(driver, name))
    counts.append(check_markers(driver, answers, f"a phone on its side, after taps on {', '.join(names)}",
                                "".join(BUTTONS[name] for name in names)))
    emulate(driver, NARROWEST, touch=True)
    open_page(driver, url)
    check_fits(driver, NARROWEST, False)
    quiet_console(driver, "the phone on its side, and 320 pixels wide")
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="the web preset's build folder")
    parser.add_argument("--answers", required=True, help="the marker_answers program")
    parser.add_argument("--check", required=True, help="the web_check program, which compares the page's picture")
    parser.add_argument("--axe", required=True, help="axe-core's axe.min.js (npm ci --prefix tests/web)")
    parser.add_argument("--out", required=True, help="where to keep the page's fresh picture")
    arguments = parser.parse_args()
    if not os.path.isfile(arguments.axe):
        fail(f"{arguments.axe} is missing: install axe-core with npm ci --prefix tests/web")
    with open(arguments.axe) as source:
        axe = source.read()
    for name in (PAGE, "pathwick-marker/index.js"):
        if not os.path.isfile(os.path.join(arguments.page, name)):
            fail(f"{arguments.page} lacks {name}: build it first (cmake --preset web && cmake --build --preset web)")
    os.makedirs(arguments.out, exist_ok=True)
    fresh = os.path.join(arguments.out, "indicators-page.png")

    server = serve(arguments.page)
    url = f"http://127.0.0.1:{server.server_address[1]}/{PAGE}"
    profile = tempfile.mkdtemp(prefix="pathwick-indicators-test.")
    driver = browser(profile)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": CLOCK})
    counts = []
    try:
        check_opened_as_a_file(driver, arguments.page)
        check_focus(driver, url)
        require_accessible(driver, axe, PAGE)
        for name, keys in SEQUENCES:
            open_page(driver, url)
            view = driver.find_element("id", "view")
            view.click()
            type_checked(driver, arguments.answers, name, view, keys)
            counts.append(check_markers(driver, arguments.answers, name, keys))
            quiet_console(driver, name)
            if name == SEQUENCES[1][0]:
                driver.save_screenshot(fresh)

        # A narrow screen: the whole page in its width, the markers as ever.
        emulate(driver, NARROWEST, touch=False)
        open_page(driver, url)
        require_accessible(driver, axe, f"{NARROWEST[0]} wide")
        check_fits(driver, NARROWEST, False)
        name, keys = SEQUENCES[1]
        view = driver.find_element("id", "view")
        view.click()
        view.send_keys(keys)
        counts.append(check_markers(driver, arguments.answers, f"{name}, {NARROWEST[0]} wide", keys))
        quiet_console(driver, f"{NARROWEST[0]} wide")
        counts += check_phone(driver, url, axe, arguments.answers)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    if subprocess.run([arguments.check, "same", fresh, PAGE_PICTURE]).returncode != 0:
        fail(f"the page no longer looks as {os.path.relpath(PAGE_PICTURE, SOURCE)} shows it; if it should, "
             f"look at {fresh} and copy it there")
    print(f"indicators: {len(counts)} views, {sum(c[0] for c in counts)} markers where the C library puts them "
          f"({', '.join(str(c[0]) for c in counts)}), {sum(c[1] for c in counts)} hidden ones in badges, "
          f"{sum(c[2] for c in counts)} distance labels for {sum(c[3] for c in counts)} markers drawn, nothing "
          f"drawn over anything else where spread; focus, "
          f"Tab, a phone, a {NARROWEST[0]} pixel screen, a quiet console and axe-core seen")


if __name__ == "__main__":
    sys.exit(main())
