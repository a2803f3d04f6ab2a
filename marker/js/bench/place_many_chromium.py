#!/usr/bin/python3
"""The placeMany benchmark in headless Chromium, driven through Selenium as
the web tests drive it: place_many.html beside the package, an earlier
package if given, and three.js from tests/marker/js/node_modules (npm ci
--prefix tests/marker/js), served on 127.0.0.1; prints the page's report.
--bench edge_markers runs the EdgeMarkers benchmark (edge_markers.html) instead.
Usage: place_many_chromium.py PACKAGE_DIR [--bench NAME] [--earlier PACKAGE_DIR] [--rounds N]
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(SOURCE, "tests", "web"))
from web_test import browser, serve  # noqa: E402  (the web tests' Chromium and server)

THREE = os.path.join(SOURCE, "tests", "marker", "js", "node_modules", "three", "build")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("package", help="the built package's folder (build-web/pathwick-marker)")
    parser.add_argument("--earlier", help="an earlier package's folder, timed beside it")
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--bench", default="place_many", choices=("place_many", "edge_markers"),
                        help="which benchmark page to run")
    arguments = parser.parse_args()
    if not os.path.isdir(THREE):
        sys.exit(f"{THREE} is missing: install three.js with npm ci --prefix tests/marker/js")
    folder = tempfile.mkdtemp(prefix="pathwick-bench.")
    profile = tempfile.mkdtemp(prefix="pathwick-bench-profile.")
    for name in (f"{arguments.bench}.html", f"{arguments.bench}_bench.mjs"):
        os.symlink(os.path.join(HERE, name), os.path.join(folder, name))
    os.symlink(os.path.abspath(arguments.package), os.path.join(folder, "package"))
    if arguments.earlier:
        os.symlink(os.path.abspath(arguments.earlier), os.path.join(folder, "earlier"))
    os.symlink(THREE, os.path.join(folder, "three"))
    server = serve(folder)
    driver = browser(profile)
    try:
        query = f"?rounds={arguments.rounds}" + ("&earlier" if arguments.earlier else "")
        driver.get(f"http://127.0.0.1:{server.server_address[1]}/{arguments.bench}.html{query}")
        while not driver.execute_script("return window.benchmarkDone === true"):
            time.sleep(1)
        text = driver.execute_script("return document.getElementById('report').textContent")
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(profile, ignore_errors=True)
    print(text)
    return 1 if text.startswith("failed") else 0


if __name__ == "__main__":
    sys.exit(main())
