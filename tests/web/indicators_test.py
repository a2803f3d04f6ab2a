#!/usr/bin/env python3
"""The marker library's example page in a real browser.

Serves the web build's folder on 127.0.0.1, opens indicators.html in headless
Chromium through Selenium, types a few key sequences into the view, and finds
each target's arrow or dot on the canvas by its colour. The C library, asked
through marker_answers with the page's own matrices, targets and frame, says
where each must be; the camera must be where the keys turned it. Also
checked: keys do nothing unless the view has the focus, Tab moves the focus
in and out, a 320 pixel wide screen shows the whole page without scrolling
sideways, the console stays free of warnings and errors, and axe-core finds
nothing on the page. Opened as a file, where no module can be imported, the
page says that it needs HTTP and how to serve it.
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

from web_test import NARROWEST, browser, emulate, fail, quiet_console, require_accessible, serve

PAGE = "indicators.html"
COLOURS = ["#e6194b", "#3cb44b", "#ffe119", "#4363d8", "#f58231", "#911eb4",
           "#46f0f0", "#f032e6", "#bcf60c", "#fabebe", "#008080", "#e6beff"]
# The page's steps: degrees a key turns the camera.
YAW_STEP, PITCH_STEP = 10, 5
# Key sequences as a user types them, and a name for each; the page's picture
# (--page-picture) is taken after the second.
SEQUENCES = [
    ("start", ""),
    ("turned right, looking up a little", Keys.ARROW_RIGHT * 2 + Keys.ARROW_UP),
    ("turned left", Keys.ARROW_LEFT * 3),
    ("a quarter right, looking up", Keys.ARROW_RIGHT * 9 + Keys.ARROW_UP * 3),
    ("turned round, the ellipse", Keys.ARROW_LEFT * 18 + "e"),
    ("looking down and right", Keys.ARROW_DOWN * 4 + Keys.ARROW_RIGHT * 4),
]

# Each colour's pixels on the canvas, exactly that colour: count and centre.
FIND_COLOURS = """
const canvas = document.getElementById('view');
const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
const colours = arguments[0].map(c => [1, 3, 5].map(i => parseInt(c.substr(i, 2), 16)));
const found = colours.map(() => [0, 0, 0]);
for (let i = 0; i < pixels.length; i += 4) {
    for (let k = 0; k < colours.length; ++k) {
        const c = colours[k];
        if (pixels[i] === c[0] && pixels[i + 1] === c[1] && pixels[i + 2] === c[2] && pixels[i + 3] === 255) {
            const p = i / 4;
            found[k][0] += 1; found[k][1] += p % canvas.width + 0.5; found[k][2] += Math.floor(p / canvas.width) + 0.5;
            break;
        }
    }
}
return found.map(([n, x, y]) => [n, n ? x / n : 0, n ? y / n : 0]);
"""

LAYOUT = """
const canvas = document.getElementById('view').getBoundingClientRect();
return { width: window.innerWidth, scroll: document.documentElement.scrollWidth,
         canvas: [canvas.left, canvas.right], text: document.getElementById('status').getBoundingClientRect().bottom };
"""


def bits(value):
    """A number's nearest float, as marker_answers reads it: 8 hex digits."""
    return f"{struct.unpack('<I', struct.pack('<f', value))[0]:08x}"


def floats(hex_words):
    return [struct.unpack("<f", struct.pack("<I", int(word, 16)))[0] for word in hex_words]


def c_markers(answers, view):
    """The C library's marker for each of the page's targets, through the page's view."""
    frame = view["frame"]
    insets = frame["insets"]
    shape = {"rectangle": 0, "ellipse": 1}[frame["shape"]]
    lines = []
    for i in range(0, len(view["targets"]), 3):
        words = [bits(v) for v in view["modelView"] + view["projection"] + view["targets"][i:i + 3]]
        words += [bits(v) for v in (frame["width"], frame["height"], insets["left"], insets["top"],
                                    insets["right"], insets["bottom"])]
        lines.append(" ".join(words) + f" {shape}")
    said = subprocess.run([answers, "--views"], input="\n".join(lines) + "\n", capture_output=True, text=True,
                          check=True).stdout.split("\n")
    markers = []
    for line in filter(None, said):
        words = line.split()
        x, y, angle, distance = floats(words[-4:])
        markers.append({"state": int(words[-5]), "x": x, "y": y, "angle": angle, "distance": distance})
    return markers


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


def turned_by(keys):
    yaw = YAW_STEP * (keys.count(Keys.ARROW_RIGHT) - keys.count(Keys.ARROW_LEFT))
    pitch = PITCH_STEP * (keys.count(Keys.ARROW_UP) - keys.count(Keys.ARROW_DOWN))
    return yaw, pitch


def check_markers(driver, answers, name, keys):
    """Each target's arrow or dot where the C library puts it; returns how many were checked."""
    view = view_of(driver)
    yaw, pitch = turned_by(keys)
    if (view["yaw"], view["pitch"]) != (yaw, pitch):
        fail(f"{name}: the camera is turned {view['yaw']}, {view['pitch']}, not {yaw}, {pitch}")
    if max(abs(a - b) for a, b in zip(view["modelView"], expected_model_view(yaw, pitch))) > 1e-6:
        fail(f"{name}: the page's model-view {view['modelView']} is not the camera's")
    markers = c_markers(answers, view)
    found = driver.execute_script(FIND_COLOURS, COLOURS)
    checked = 0
    for i, (m, (count, x, y)) in enumerate(zip(markers, found)):
        what = f"{name}: target {i} ({COLOURS[i]})"
        if m["state"] == 0:
            if count:
                fail(f"{what}: the C library has no marker, the canvas has {count} pixels of it")
            continue
        # Another marker close by may cover part of this one (labels go under them).
        crowded = any(math.hypot(m["x"] - o["x"], m["y"] - o["y"]) < 26
                      for j, o in enumerate(markers) if j != i and o["state"])
        if crowded:
            continue
        smallest = 70 if m["state"] == 1 else 80
        if count < smallest or math.hypot(x - m["x"], y - m["y"]) > 1:
            kind = "dot" if m["state"] == 1 else "arrow"
            fail(f"{what}: expected its {kind} at ({m['x']:.2f}, {m['y']:.2f}), observed {count} pixels "
                 f"centred at ({x:.2f}, {y:.2f})")
        checked += 1
    drawn = sum(1 for m in markers if m["state"])
    if 2 * checked < drawn:
        fail(f"{name}: only {checked} of {drawn} markers stand clear enough of the others to check")
    return checked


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
    if driver.find_element("id", "view").is_displayed():
        fail(f"{PAGE} opened as a file still shows its empty view")
    quiet_console(driver, f"{PAGE} opened as a file")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="the web preset's build folder")
    parser.add_argument("--answers", required=True, help="the marker_answers program")
    parser.add_argument("--axe", required=True, help="axe-core's axe.min.js (npm ci --prefix tests/web)")
    parser.add_argument("--page-picture", help="also save a screenshot of the page here")
    arguments = parser.parse_args()
    if not os.path.isfile(arguments.axe):
        fail(f"{arguments.axe} is missing: install axe-core with npm ci --prefix tests/web")
    with open(arguments.axe) as source:
        axe = source.read()
    for name in (PAGE, "pathwick-marker/index.js"):
        if not os.path.isfile(os.path.join(arguments.page, name)):
            fail(f"{arguments.page} lacks {name}: build it first (cmake --preset web && cmake --build --preset web)")

    server = serve(arguments.page)
    url = f"http://127.0.0.1:{server.server_address[1]}/{PAGE}"
    profile = tempfile.mkdtemp(prefix="pathwick-indicators-test.")
    driver = browser(profile)
    counts = []
    try:
        check_opened_as_a_file(driver, arguments.page)
        check_focus(driver, url)
        require_accessible(driver, axe, PAGE)
        for name, keys in SEQUENCES:
            open_page(driver, url)
            view = driver.find_element("id", "view")
            view.click()
            if keys:
                view.send_keys(keys)
            counts.append(check_markers(driver, arguments.answers, name, keys))
            quiet_console(driver, name)
            if name == SEQUENCES[1][0] and arguments.page_picture:
                driver.save_screenshot(arguments.page_picture)

        # A narrow screen: the whole page in its width, the markers as ever.
        emulate(driver, NARROWEST, touch=False)
        open_page(driver, url)
        require_accessible(driver, axe, f"{NARROWEST[0]} wide")
        layout = driver.execute_script(LAYOUT)
        if layout["width"] != NARROWEST[0] or layout["scroll"] > NARROWEST[0]:
            fail(f"at {NARROWEST[0]} pixels wide the page is {layout['scroll']} wide: it scrolls sideways")
        if layout["canvas"][0] < 0 or layout["canvas"][1] > NARROWEST[0]:
            fail(f"at {NARROWEST[0]} pixels wide the view spans {layout['canvas']}")
        name, keys = SEQUENCES[1]
        view = driver.find_element("id", "view")
        view.click()
        view.send_keys(keys)
        counts.append(check_markers(driver, arguments.answers, f"{name}, {NARROWEST[0]} wide", keys))
        quiet_console(driver, f"{NARROWEST[0]} wide")
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    print(f"indicators: {len(counts)} views, {sum(counts)} markers where the C library puts them "
          f"({', '.join(map(str, counts))}); focus, Tab, a {NARROWEST[0]} pixel screen, a quiet console and axe-core seen")


if __name__ == "__main__":
    sys.exit(main())
