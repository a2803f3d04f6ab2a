#!/usr/bin/env python3
"""pathwick-marker/three in a real browser: EdgeMarkers with three.js from npm.

Serves edge_markers.html beside the built package and three.js's build
(tests/marker/js/node_modules, npm ci --prefix tests/marker/js) on 127.0.0.1
and opens it in headless Chromium through Selenium at device pixel ratios 1, 2
and 3. The page (edge_markers.mjs) builds scenes as a three.js app does
(objects in rotated and scaled groups, a camera inside a moved group, a
resize, an orthographic camera, a camera at (50000, 200, -40000), more
markers than fit, the default gap, each layout), renders them with
WebGLRenderer, holds every marker bit for bit to placeMany and the layout's
spread (marker.steady for the default) on three.js's own matrices and world
positions, reads back what draw() drew, and flies objects that are shuffled,
leave and join, checking that each keeps its track (edge_tracks.mjs). Here,
each marker's area in CSS pixels must be the same at every ratio. The
README's three.js page (the first js block under "### With three.js") must
run as it stands, drawing markers over its view with a quiet console; on a
phone upright it must lay out at the phone's width with both canvases
covering it at the device pixel ratio, and follow a change of the ratio
alone; and on a phone upright (390 by 844 at 3 device pixels a CSS pixel), with no
layout options, over 300 frames of its flight, neither its add-on nor one
with its insets alone may draw an arrow further from its place than the
default maxMove, nor nearer a dot than the gap along the border allows.
Under a Content-Security-Policy, EdgeMarkers.create loads with
'wasm-unsafe-eval' allowed, and without it rejects naming the policy. The
library guide's import-map page (its html block under "### Loading it") runs
the README's page from an app's node_modules, and so do the README's page
bundled by esbuild as ES modules and in its default format; and the
package's own README's page (marker/js/README.md) runs too.
With --out, writes the named targets' scenes on a phone upright and a
desktop, the 3-D view with the overlay on it, as PNGs there (the library
guide's pictures).
Usage: edge_markers_test.py --page BUILD_WEB_DIR [--out DIR]
"""

import argparse
import base64
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_test import browser, console_problems, serve  # noqa: E402  (the web tests' Chromium and server)

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
THREE = os.path.join(SOURCE, "tests", "marker", "js", "node_modules", "three", "build")
# The tracks' checks, shared with the Node tests.
TRACKS = os.path.join(SOURCE, "tests", "marker", "js", "edge_tracks.mjs")
README = os.path.join(SOURCE, "README.md")
GUIDE = os.path.join(SOURCE, "docs", "library.md")
# The package's own README, which npm shows.
PACKAGE_README = os.path.join(SOURCE, "marker", "js", "README.md")
# The README's page, with the import map an app's bundler or server gives it
# and the viewport every page for phones has.
README_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<link rel="icon" href="data:,"><title>the README's three.js page</title>
<script type="importmap">{ "imports": { "three": "./three/three.module.js",
  "pathwick-marker": "./pathwick-marker/index.js", "pathwick-marker/three": "./pathwick-marker/three.js" } }</script>
</head><body><script type="module" src="readme_page.mjs"></script></body></html>
"""
# What the README's page has drawn: its overlay's size and how many of its
# pixels are not transparent.
README_OVERLAY = """
const canvases = document.querySelectorAll('canvas');
if (canvases.length < 2) return null;
const overlay = canvases[1];
// Read through a copy, so that the page's own canvas is never read back.
const copy = document.createElement('canvas');
copy.width = overlay.width; copy.height = overlay.height;
const context = copy.getContext('2d', { willReadFrequently: true });
context.drawImage(overlay, 0, 0);
const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
let drawn = 0;
for (let i = 3; i < pixels.length; i += 4) drawn += pixels[i] > 0;
return [overlay.width, overlay.height, innerWidth, innerHeight, drawn];
"""
# The README's page again on a phone upright, 390 by 844 CSS pixels at 3
# device pixels each, its Math.random seeded, its add-on watched as it flies
# (readme_flight.mjs).
README_FLIGHT_PAGE = README_PAGE.replace('"pathwick-marker/three": "./pathwick-marker/three.js"',
                                         '"pathwick-marker/three": "./readme_flight.mjs"').replace(
    '<script type="module"', '<script>{ let seed = 35; Math.random = () => '
    '((seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0) / 2 ** 32); }</script><script type="module"')
# A page under a Content-Security-Policy, without an import map (an inline
# script the policy would refuse): EdgeMarkers.create either loads, or
# rejects with a message that names the policy, while the page runs on.
CSP_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><link rel="icon" href="data:,"><title>under a policy</title>
<meta http-equiv="Content-Security-Policy" content="default-src 'self'; script-src 'self'{allow}">
</head><body><script type="module" src="csp_page.mjs"></script></body></html>
"""
CSP_PROGRAM = """import { EdgeMarkers } from "./pathwick-marker/three.js";
document.title = "running";
EdgeMarkers.create({ matrixWorldInverse: {}, projectionMatrix: {} }).then(
    (edges) => { document.title = `loaded ${edges instanceof EdgeMarkers}`; },
    (error) => { document.title = `refused: ${error.message}`; });
"""
PHONE_VIEW = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}
# Along the border, an arrow keeps `gap` from a dot's nearest border point;
# round a corner that can bring it as near as sqrt(1 / 5) of the gap in a
# straight line (a dot 0.4 gap in from both sides).
CORNER_NEAREST = math.sqrt(0.2)
RATIOS = (1, 2, 3)
# A marker's area in CSS pixels (each pixel by its coverage) at ratio r
# against ratio 1: within 4% as drawn; drawing in device pixels would divide
# it by r squared.
AREA_TOLERANCE = 0.15


def fail(message):
    print(f"edge_markers_test: {message}", file=sys.stderr)
    sys.exit(1)


def readme_program(path=README, heading="\n### With three.js\n"):
    """The first js block under the README's "### With three.js" (or under `heading` in `path`)."""
    with open(path) as source:
        text = source.read()
    at = text.find(heading)
    start = text.find("\n```js\n", at)
    if at < 0 or start < 0:
        fail(f"{path} has no js block under {heading.strip()}")
    start += len("\n```js\n")
    return text[start:text.find("\n```\n", start) + 1]


def check_readme_page(driver, url, ratio, failures, what="the README's three.js page", least=500):
    driver.get(url)
    end, seen = time.monotonic() + 20, None
    while time.monotonic() < end:
        seen = driver.execute_script(README_OVERLAY)
        if seen and seen[4] > least:
            break
        time.sleep(0.2)
    if not seen or seen[4] <= least:
        failures.append(f"ratio {ratio}: {what} drew no markers ({seen})")
        return
    if seen[:2] != [round(seen[2] * ratio), round(seen[3] * ratio)]:
        failures.append(f"ratio {ratio}: {what} has an overlay of {seen[0]} by {seen[1]} for a view of "
                        f"{seen[2]} by {seen[3]} CSS pixels")
    problems = console_problems(driver)
    if problems:
        failures.append(f"ratio {ratio}: {what} has warnings or errors: {problems}")
    print(f"ratio {ratio}: {what} runs: {seen[4]} pixels drawn on its overlay")


def guide_page():
    """The html block under the library guide's "### Loading it": a page with an import map."""
    with open(GUIDE) as source:
        text = source.read()
    at = text.find("\n### Loading it")
    start = text.find("\n```html\n", at)
    if at < 0 or start < 0:
        fail("docs/library.md has no html block under ### Loading it")
    start += len("\n```html\n")
    return text[start:text.find("\n```\n", start) + 1]


def lay_out_app(folder, package):
    """An app's folder as the guide has it: the README's program as main.js, the page with the guide's import map
    as index.html, three and the package in node_modules; and the program bundled by esbuild, as ES modules and
    in its default format, each with a page of its own."""
    os.makedirs(os.path.join(folder, "node_modules"))
    os.symlink(os.path.dirname(THREE), os.path.join(folder, "node_modules", "three"))
    os.symlink(os.path.abspath(package), os.path.join(folder, "node_modules", "pathwick-marker"))
    with open(os.path.join(folder, "main.js"), "w") as program:
        program.write(readme_program())
    with open(os.path.join(folder, "index.html"), "w") as page:
        page.write(guide_page())
    pages = ["index.html"]
    for name, form, tag in (("esm", ["--format=esm"], '<script type="module" src="esm.js">'),
                            ("iife", [], '<script src="iife.js">')):
        made = subprocess.run(["esbuild", "main.js", "--bundle", "--log-level=warning", f"--outfile={name}.js", *form],
                              cwd=folder, capture_output=True, text=True)
        if made.returncode != 0 or made.stderr:
            fail(f"esbuild {' '.join(form) or 'in its default format'} could not bundle the README's page: "
                 f"{made.stderr}")
        with open(os.path.join(folder, f"{name}.html"), "w") as page:
            page.write(guide_page().replace('<script type="module" src="main.js">', tag))
        pages.append(f"{name}.html")
    return pages


# The README's page as a phone lays it out: the layout viewport, how far the
# page reaches, and both canvases' backing and CSS sizes.
README_LAYOUT = """
const canvases = document.querySelectorAll('canvas');
const box = (canvas) => { const r = canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
return { view: [innerWidth, innerHeight], reach: [document.documentElement.scrollWidth,
         document.documentElement.scrollHeight], ratio: devicePixelRatio,
         canvases: Array.from(canvases, (c) => ({ size: [c.width, c.height], box: box(c) })) };
"""


def wait_drawn(driver, more_than, ratio, seconds=20):
    """The README page's overlay once it has drawn more than `more_than` pixels at backing ratio `ratio`."""
    end, seen = time.monotonic() + seconds, None
    while time.monotonic() < end:
        seen = driver.execute_script(README_OVERLAY)
        if seen and seen[4] > more_than and seen[0] == round(seen[2] * ratio):
            break
        time.sleep(0.2)
    return seen


def check_readme_phone(driver, url, failures):
    """The README's page on a phone upright at 3 device pixels a CSS pixel: laid out at the phone's width, both
    canvases covering it at 3x; then at 2 with no resize: both follow."""
    width, height = PHONE_VIEW["width"], PHONE_VIEW["height"]
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE_VIEW)
    driver.get(url)
    for ratio in (3, 2):
        if ratio != 3:
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {**PHONE_VIEW, "deviceScaleFactor": ratio})
        seen = wait_drawn(driver, 500, ratio)
        layout = driver.execute_script(README_LAYOUT)
        where = f"the README's page on a {width} by {height} phone at ratio {ratio}"
        if layout["ratio"] != ratio:
            failures.append(f"{where}: the page saw a ratio of {layout['ratio']}")
            continue
        if layout["view"] != [width, height] or layout["reach"][0] > width or layout["reach"][1] > height:
            failures.append(f"{where}: laid out {layout['view'][0]} by {layout['view'][1]} CSS pixels, reaching "
                            f"{layout['reach'][0]} by {layout['reach'][1]}")
        want = {"size": [width * ratio, height * ratio], "box": [0, 0, width, height]}
        if len(layout["canvases"]) != 2 or any(c != want for c in layout["canvases"]):
            failures.append(f"{where}: canvases {layout['canvases']}, not two of {want}")
        if not seen or seen[4] <= 500:
            failures.append(f"{where}: no markers drawn ({seen})")
            continue
        print(f"{where}: laid out at {layout['view'][0]} by {layout['view'][1]}, both canvases {want['size'][0]} by "
              f"{want['size'][1]}, {seen[4]} pixels drawn on the overlay")


def check_policy(driver, base, failures):
    """EdgeMarkers.create under a Content-Security-Policy: with 'wasm-unsafe-eval' it loads; without, it rejects
    naming the policy and what to allow."""
    for name, allowed in (("csp_allowed.html", True), ("csp_refused.html", False)):
        driver.get(f"{base}/{name}")
        end, title = time.monotonic() + 20, ""
        while time.monotonic() < end:
            title = driver.title
            if title.startswith(("loaded", "refused")):
                break
            time.sleep(0.1)
        if allowed and title != "loaded true":
            failures.append(f"under a policy with 'wasm-unsafe-eval', EdgeMarkers.create gave: {title}")
        if not allowed and not (title.startswith("refused: ") and "Content-Security-Policy" in title
                                and "'wasm-unsafe-eval'" in title):
            failures.append(f"under a policy without 'wasm-unsafe-eval', EdgeMarkers.create gave: {title}")
        print(f"under a Content-Security-Policy {'with' if allowed else 'without'} 'wasm-unsafe-eval': {title}")


def check_readme_flight(driver, url, failures):
    """The README's page on a phone, with no layout options: over its flight, no arrow past maxMove from its
    place, none nearer a dot than the border's geometry allows (and how often within half the gap)."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE_VIEW)
    driver.get(url)
    end, seen = time.monotonic() + 60, None
    while time.monotonic() < end:
        seen = driver.execute_script("return window.readmeFlight")
        if seen and seen["done"]:
            break
        time.sleep(0.2)
    if not seen or not seen["done"]:
        failures.append(f"the README's page on a phone did not fly its frames: {seen}")
        return
    failures += seen["failures"]
    problems = console_problems(driver)
    if problems:
        failures.append(f"the README's page on a phone has warnings or errors: {problems}")
    for name, c in seen["checks"].items():
        if c["arrows"] == 0 or c["hidden"] == 0:
            failures.append(f"the README's page on a phone, {name}: {c['arrows']} arrows, {c['hidden']} hidden: the "
                            f"flight does not crowd the border")
        if c["nearestDot"] < CORNER_NEAREST * c["gap"] - 1e-3:
            failures.append(f"the README's page on a phone, {name}: an arrow {c['nearestDot']:.2f} px from a dot, "
                            f"at a gap of {c['gap']}")
        print(f"the README's page on a phone, {name} (gap {c['gap']}): {seen['frames']} frames, {c['arrows']} arrows, "
              f"{c['hidden']} hidden; at most {c['worstMove']:.2f} px from their places (maxMove "
              f"{c['maxMove']}); the nearest to a dot {c['nearestDot']:.2f} px, {c['withinHalfGap']} frames with "
              f"one within half the gap")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="the web build's folder (build-web)")
    parser.add_argument("--out", help="where to write the pictures of the named targets' scenes (PNG)")
    arguments = parser.parse_args()
    package = os.path.join(arguments.page, "pathwick-marker")
    for path, how in ((os.path.join(package, "three.js"), "build it: cmake --build --preset web"),
                      (THREE, "install three.js: npm ci --prefix tests/marker/js")):
        if not os.path.exists(path):
            fail(f"{path} is missing: {how}")
    if not shutil.which("esbuild"):
        fail("esbuild is missing (Debian package esbuild)")
    folder = tempfile.mkdtemp(prefix="pathwick-edge-markers.")
    profile = tempfile.mkdtemp(prefix="pathwick-edge-markers-profile.")
    for name in ("edge_markers.html", "edge_markers.mjs"):
        os.symlink(os.path.join(HERE, name), os.path.join(folder, name))
    os.symlink(TRACKS, os.path.join(folder, "edge_tracks.mjs"))
    os.symlink(os.path.join(HERE, "readme_flight.mjs"), os.path.join(folder, "readme_flight.mjs"))
    os.symlink(os.path.abspath(package), os.path.join(folder, "pathwick-marker"))
    os.symlink(THREE, os.path.join(folder, "three"))
    with open(os.path.join(folder, "readme_page.mjs"), "w") as program:
        program.write(readme_program())
    with open(os.path.join(folder, "readme_page.html"), "w") as page:
        page.write(README_PAGE)
    with open(os.path.join(folder, "package_readme_page.mjs"), "w") as program:
        program.write(readme_program(PACKAGE_README, "\nWith three.js, "))
    with open(os.path.join(folder, "package_readme_page.html"), "w") as page:
        page.write(README_PAGE.replace("readme_page.mjs", "package_readme_page.mjs"))
    with open(os.path.join(folder, "readme_flight.html"), "w") as page:
        page.write(README_FLIGHT_PAGE)
    for name, allow in (("csp_allowed.html", " 'wasm-unsafe-eval'"), ("csp_refused.html", "")):
        with open(os.path.join(folder, name), "w") as page:
            page.write(CSP_PAGE.replace("{allow}", allow))
    with open(os.path.join(folder, "csp_page.mjs"), "w") as program:
        program.write(CSP_PROGRAM)
    # The guide's page names no icon: the browser asks for the server's own.
    open(os.path.join(folder, "favicon.ico"), "wb").close()
    app = os.path.join(folder, "app")
    app_pages = lay_out_app(app, package)
    server = serve(folder)
    driver = browser(profile)
    reports = {}
    failures = []
    try:
        for ratio in RATIOS:
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": 1100, "height": 800, "deviceScaleFactor": ratio, "mobile": False})
            driver.get(f"http://127.0.0.1:{server.server_address[1]}/edge_markers.html")
            driver.set_script_timeout(120)
            report = driver.execute_async_script("window.edgeMarkers.then(arguments[arguments.length - 1])")
            if report is None or "error" in report:
                fail(f"ratio {ratio}: the page failed: {report and report['error']}")
            if report["ratio"] != ratio:
                fail(f"the page saw a pixel ratio of {report['ratio']}, not {ratio}")
            problems = console_problems(driver)
            if problems:
                failures.append(f"ratio {ratio}: the console has warnings or errors: {problems}")
            failures += report["failures"]
            for name, url in report.pop("pictures", {}).items():
                if arguments.out:
                    os.makedirs(arguments.out, exist_ok=True)
                    with open(os.path.join(arguments.out, f"{name}.png"), "wb") as picture:
                        picture.write(base64.b64decode(url.split(",", 1)[1]))
                    print(f"ratio {ratio}: {os.path.join(arguments.out, name)}.png written")
            reports[ratio] = report
            check_readme_page(driver, f"http://127.0.0.1:{server.server_address[1]}/readme_page.html", ratio, failures)
            checked = sum(scene["checked"] for scene in report["scenes"].values())
            badges = sum(scene["badges"] for scene in report["scenes"].values())
            print(f"ratio {ratio}: {report['compared']} markers compared with placeMany and spread, "
                  f"{report['differences']} differences; {checked} drawn markers read back, {badges} badges; "
                  f"tracks kept through {report['tracks']['frames']} frames of shuffles, newcomers and removals "
                  f"({report['tracks']['hidden']} hidden markers among them)")
        check_policy(driver, f"http://127.0.0.1:{server.server_address[1]}", failures)
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 1100, "height": 800, "deviceScaleFactor": 2, "mobile": False})
        for page, what in zip(app_pages, ("the guide's import-map page", "the README's page bundled by esbuild as ESM",
                                          "the README's page bundled by esbuild as an IIFE")):
            check_readme_page(driver, f"http://127.0.0.1:{server.server_address[1]}/app/{page}", 2, failures, what)
        check_readme_page(driver, f"http://127.0.0.1:{server.server_address[1]}/package_readme_page.html", 2,
                          failures, "the package README's page", 100)
        check_readme_phone(driver, f"http://127.0.0.1:{server.server_address[1]}/readme_page.html", failures)
        check_readme_flight(driver, f"http://127.0.0.1:{server.server_address[1]}/readme_flight.html", failures)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(profile, ignore_errors=True)
    for name, scene in reports[1]["scenes"].items():
        print(f"  {name}: none, on screen, off screen, behind, hidden {scene['states']}; "
              f"{scene['labelsLeftOut']} of {scene['markers']} labels left out")
    left_out = sum(scene["labelsLeftOut"] for scene in reports[1]["scenes"].values())
    labelled = sum(scene["markers"] for scene in reports[1]["scenes"].values())
    print(f"labels and badges: none over another box or outside the view, each nearer its own marker than any "
          f"other; {left_out} of {labelled} labels left out")
    worst = 0.0
    for ratio in RATIOS[1:]:
        for name, scene in reports[ratio]["scenes"].items():
            for index, area in scene["areas"].items():
                base = reports[1]["scenes"][name]["areas"].get(index)
                if base is None or base == 0:
                    continue
                change = abs(area / base - 1)
                worst = max(worst, change)
                if change > AREA_TOLERANCE:
                    failures.append(f"{name}, ratio {ratio}: marker {index} covers {area:.1f} CSS px², "
                                    f"{base:.1f} at ratio 1")
    print(f"a marker's area in CSS pixels at ratios 2 and 3 against 1: at most {100 * worst:.1f}% apart")
    for failure in failures:
        print(f"edge_markers_test: {failure}", file=sys.stderr)
    if failures:
        return 1
    print("edge_markers_test: 0 differences, every drawn marker where its columns say")
    return 0


if __name__ == "__main__":
    started = time.monotonic()
    status = main()
    print(f"edge_markers_test: {time.monotonic() - started:.1f} s")
    sys.exit(status)
