#!/usr/bin/env python3
"""The web page in a real browser, as a user meets it.

Serves the built page on 127.0.0.1, opens it in headless Chromium (software
WebGL through SwiftShader) driven by Selenium, types each key sequence of the
window tests into the canvas, and saves the canvas once it holds still.
web_check then judges every picture with the window tests' oracle. Also
checked: the console stays free of errors from loading to Escape, Escape shows
the ended state, and a browser without WebGL gets a message instead of a blank
page. Prints the page's weight and the time to its first frame.
"""

import argparse
import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.keys import Keys

# The real browser binary: Debian's /usr/bin/chromium is a wrapper script.
CHROMIUM = "/usr/lib/chromium/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
# Wide enough for the 500 by 500 canvas and the keys beside it.
VIEWPORT = (900, 640)
PAGE_FILES = ("pathwick.html", "pathwick.js", "pathwick.wasm")

# Key names of the harness's key syntax, as Selenium types them.
NAMED_KEYS = {"space": " ", "Return": Keys.RETURN, "Left": Keys.LEFT, "Right": Keys.RIGHT,
              "Up": Keys.UP, "Down": Keys.DOWN}

# Reads the canvas through a 2-D copy: a checksum to see it hold still, and
# whether the first frame is in (the grey background at the centre).
CANVAS_STATE = """
const canvas = document.getElementById('canvas');
const copy = document.createElement('canvas');
copy.width = canvas.width; copy.height = canvas.height;
const context = copy.getContext('2d');
context.drawImage(canvas, 0, 0);
const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
let sum = 0;
for (let i = 0; i < pixels.length; i += 4) sum = (sum * 31 + pixels[i] + 7 * pixels[i + 1] + 13 * pixels[i + 2]) % 1000000007;
const centre = 4 * (copy.width * (copy.height / 2) + copy.width / 2);
return [sum, pixels[centre] === 102 && pixels[centre + 1] === 102 && pixels[centre + 2] === 102];
"""


def fail(message):
    print(f"web_test: {message}", file=sys.stderr)
    sys.exit(1)


def serve(folder):
    """A static server for `folder` on a free port of 127.0.0.1, in a thread."""
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *arguments):
            pass
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser(profile, extra=()):
    options = Options()
    options.binary_location = CHROMIUM
    arguments = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                 "--no-first-run", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-quic", f"--user-data-dir={profile}",
                 f"--window-size={VIEWPORT[0]},{VIEWPORT[1]}", *extra]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        arguments.append("--no-sandbox")  # Chromium refuses to start as root without it
    for argument in arguments:
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": VIEWPORT[0], "height": VIEWPORT[1], "deviceScaleFactor": 1, "mobile": False})
    return driver


def errors_in_console(driver):
    return [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


def wait_for(condition, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.02)
    fail(f"timed out after {seconds} s waiting for {what}")


def settled_canvas(driver, seconds=30, steady=0.3):
    """The canvas as a PNG once its pixels have held still for `steady` seconds."""
    last, since, end = None, time.monotonic(), time.monotonic() + seconds
    while time.monotonic() < end:
        state = tuple(driver.execute_script(CANVAS_STATE))
        if state != last:
            last, since = state, time.monotonic()
        elif time.monotonic() - since >= steady:
            data = driver.execute_script("return document.getElementById('canvas').toDataURL('image/png')")
            return base64.b64decode(data.split(",", 1)[1])
        time.sleep(0.02)
    fail("the canvas never held still")


def open_page(driver, url):
    """Loads the page; the seconds from navigation to the first frame."""
    start = time.monotonic()
    driver.get(url)
    wait_for(lambda: driver.execute_script(CANVAS_STATE)[1], 30, "the first frame")
    return time.monotonic() - start


def typed(keys):
    """The plan's key words as Selenium types them."""
    text = []
    for word in keys.split():
        shift, name = word.startswith("Shift+"), word.split("+")[-1]
        text.append(NAMED_KEYS.get(name, name.upper() if shift else name))
    return "".join(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="the web preset's build folder")
    parser.add_argument("--check", required=True, help="the web_check program")
    parser.add_argument("--snapshot", help="pathwick-snapshot, to count pixels against the desktop")
    parser.add_argument("--out", required=True, help="where to keep the pictures")
    parser.add_argument("--page-picture", help="also save a screenshot of the whole page here")
    arguments = parser.parse_args()

    missing = [name for name in PAGE_FILES if not os.path.isfile(os.path.join(arguments.page, name))]
    if missing:
        fail(f"{arguments.page} lacks {', '.join(missing)}: build the page first "
             "(cmake --preset web && cmake --build --preset web)")
    for program in (CHROMIUM, CHROMEDRIVER):
        if not os.access(program, os.X_OK):
            fail(f"{program} is missing (Debian packages chromium and chromium-driver)")
    shutil.rmtree(arguments.out, ignore_errors=True)
    os.makedirs(arguments.out)
    plan = subprocess.run([arguments.check, "plan"], check=True, capture_output=True, text=True).stdout
    sequences = [line.split("\t", 1) for line in plan.splitlines() if line]

    server = serve(arguments.page)
    url = f"http://127.0.0.1:{server.server_address[1]}/pathwick.html"
    profile = tempfile.mkdtemp(prefix="pathwick-web-test.")
    driver = browser(profile)
    try:
        viewport = driver.execute_script("return [window.innerWidth, window.innerHeight]")
        if tuple(viewport) != VIEWPORT:
            fail(f"the viewport is {viewport[0]} by {viewport[1]}, not {VIEWPORT[0]} by {VIEWPORT[1]}")
        first_frames = []
        for name, keys in sequences:
            first_frames.append(open_page(driver, url))
            if driver.execute_script("return document.activeElement.id") != "canvas":
                fail(f"{name}: the canvas does not have the keyboard focus when the page opens")
            canvas = driver.find_element("id", "canvas")
            canvas.click()  # a click gives the focus back, as a user would
            if keys.strip():
                canvas.send_keys(typed(keys))
            with open(os.path.join(arguments.out, f"{name}.png"), "wb") as picture:
                picture.write(settled_canvas(driver))
            errors = errors_in_console(driver)
            if errors:
                fail(f"{name}: errors in the console: {errors}")
            if arguments.snapshot:
                desktop = os.path.join(arguments.out, f"{name}.desktop.png")
                words = " ".join(f"{word.split('+')[-1].upper() if word.startswith('Shift+') else word}"
                                 for word in keys.split())
                subprocess.run([arguments.snapshot, "--keys", words, desktop], check=True)
        if arguments.page_picture:
            open_page(driver, url)
            driver.save_screenshot(arguments.page_picture)

        # Escape ends the viewer: the page says so, and offers to start again.
        open_page(driver, url)
        driver.find_element("id", "canvas").send_keys(Keys.ESCAPE)
        wait_for(lambda: driver.find_element("id", "ended").is_displayed(), 10, "the ended state after Escape")
        if driver.find_element("id", "canvas").is_displayed():
            fail("the canvas still shows after Escape")
        if not driver.find_element("id", "restart").is_displayed():
            fail("no way to start again after Escape")
        if not driver.execute_script("return Module.ctx.isContextLost()"):
            fail("the viewer's GL context still draws after Escape")
        errors = errors_in_console(driver)
        if errors:
            fail(f"errors in the console after Escape: {errors}")
    finally:
        driver.quit()

    # Without WebGL the page says so in words.
    blind = browser(profile + "-no-webgl", ["--disable-webgl", "--disable-3d-apis"])
    try:
        blind.get(url)
        wait_for(lambda: blind.find_element("id", "no-webgl").is_displayed(), 10, "the no-WebGL message")
    finally:
        blind.quit()
    shutil.rmtree(profile, ignore_errors=True)
    shutil.rmtree(profile + "-no-webgl", ignore_errors=True)
    server.shutdown()

    weight = {name: os.path.getsize(os.path.join(arguments.page, name)) for name in PAGE_FILES}
    first_frames.sort()
    print("page weight: " + ", ".join(f"{name} {size} bytes" for name, size in weight.items()) +
          f", {sum(weight.values())} bytes in all")
    print(f"navigation to first frame: median {1000 * first_frames[len(first_frames) // 2]:.0f} ms, "
          f"best {1000 * first_frames[0]:.0f} ms over {len(first_frames)} loads")
    checked = subprocess.run([arguments.check, "check", arguments.out], text=True)
    if checked.returncode != 0:
        fail("some pictures do not match the oracle")
    print(f"web: {len(sequences)} sequences checked in the browser, the ended state and the no-WebGL message seen")


if __name__ == "__main__":
    main()
