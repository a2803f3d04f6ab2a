#!/usr/bin/env python3
"""pathwick-marker/three in a real browser: EdgeMarkers with three.js from npm.

Serves edge_markers.html beside the built package and three.js's build
(tests/marker/js/node_modules, npm ci --prefix tests/marker/js) on 127.0.0.1
and opens it in headless Chromium through Selenium at device pixel ratios 1, 2
and 3. The page (edge_markers.mjs) builds scenes as a three.js app does
(objects in rotated and scaled groups, a camera inside a moved group, a
resize, an orthographic camera, a camera at (50000, 200, -40000), more
markers than fit, no spreading), renders them with WebGLRenderer, holds
every marker bit for bit to placeMany and spread on three.js's own matrices
and world positions, and reads back what draw() drew. Here, each marker's
area in CSS pixels must be the same at every ratio. The README's three.js
page (the first js block under "### With three.js") must run as it stands,
drawing markers over its view with a quiet console.
Usage: edge_markers_test.py --page BUILD_WEB_DIR
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_test import browser, console_problems, serve  # noqa: E402  (the web tests' Chromium and server)

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
THREE = os.path.join(SOURCE, "tests", "marker", "js", "node_modules", "three", "build")
README = os.path.join(SOURCE, "README.md")
# The README's page, with the import map an app's bundler or server gives it.
README_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><link rel="icon" href="data:,"><title>the README's three.js page</title>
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
RATIOS = (1, 2, 3)
# A marker's area in CSS pixels (each pixel by its coverage) at ratio r
# against ratio 1: within 4% as drawn; drawing in device pixels would divide
# it by r squared.
AREA_TOLERANCE = 0.15


def fail(message):
    print(f"edge_markers_test: {message}", file=sys.stderr)
    sys.exit(1)


def readme_program():
    """The first js block under the README's "### With three.js"."""
    with open(README) as source:
        text = source.read()
    at = text.find("\n### With three.js\n")
    start = text.find("\n```js\n", at)
    if at < 0 or start < 0:
        fail("README.md has no js block under ### With three.js")
    start += len("\n```js\n")
    return text[start:text.find("\n```\n", start) + 1]


def check_readme_page(driver, url, ratio, failures):
    driver.get(url)
    end, seen = time.monotonic() + 20, None
    while time.monotonic() < end:
        seen = driver.execute_script(README_OVERLAY)
        if seen and seen[4] > 500:
            break
        time.sleep(0.2)
    if not seen or seen[4] <= 500:
        failures.append(f"ratio {ratio}: the README's three.js page drew no markers ({seen})")
        return
    if seen[:2] != [round(seen[2] * ratio), round(seen[3] * ratio)]:
        failures.append(f"ratio {ratio}: the README's page has an overlay of {seen[0]} by {seen[1]} for a view of "
                        f"{seen[2]} by {seen[3]} CSS pixels")
    problems = console_problems(driver)
    if problems:
        failures.append(f"ratio {ratio}: the README's page has warnings or errors: {problems}")
    print(f"ratio {ratio}: the README's three.js page runs: {seen[4]} pixels drawn on its overlay")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="the web build's folder (build-web)")
    arguments = parser.parse_args()
    package = os.path.join(arguments.page, "pathwick-marker")
    for path, how in ((os.path.join(package, "three.js"), "build it: cmake --build --preset web"),
                      (THREE, "install three.js: npm ci --prefix tests/marker/js")):
        if not os.path.exists(path):
            fail(f"{path} is missing: {how}")
    folder = tempfile.mkdtemp(prefix="pathwick-edge-markers.")
    profile = tempfile.mkdtemp(prefix="pathwick-edge-markers-profile.")
    for name in ("edge_markers.html", "edge_markers.mjs"):
        os.symlink(os.path.join(HERE, name), os.path.join(folder, name))
    os.symlink(os.path.abspath(package), os.path.join(folder, "pathwick-marker"))
    os.symlink(THREE, os.path.join(folder, "three"))
    with open(os.path.join(folder, "readme_page.mjs"), "w") as program:
        program.write(readme_program())
    with open(os.path.join(folder, "readme_page.html"), "w") as page:
        page.write(README_PAGE)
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
            reports[ratio] = report
            check_readme_page(driver, f"http://127.0.0.1:{server.server_address[1]}/readme_page.html", ratio, failures)
            checked = sum(scene["checked"] for scene in report["scenes"].values())
            badges = sum(scene["badges"] for scene in report["scenes"].values())
            print(f"ratio {ratio}: {report['compared']} markers compared with placeMany and spread, "
                  f"{report['differences']} differences; {checked} drawn markers read back, {badges} badges")
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(profile, ignore_errors=True)
    for name, scene in reports[1]["scenes"].items():
        print(f"  {name}: none, on screen, off screen, behind, hidden {scene['states']}")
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
