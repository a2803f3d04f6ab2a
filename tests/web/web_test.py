#!/usr/bin/env python3
"""The web page in a real browser, as a user meets it.

Serves the built page on 127.0.0.1, opens it in headless Chromium (software
WebGL through SwiftShader) driven by Selenium, types each key sequence of the
window tests into the canvas, and saves the canvas once it holds still.
web_check then judges every picture with the window tests' oracle, and holds
a screenshot of the whole page against the README's docs/web-page.png. Also
checked, each as a user would meet it: the keyboard alone (Tab in and out of
the view, Escape, then Enter or Space on "Start again"); the controls' names
against the README's key table, and their hover and pressed looks; a phone
upright and on its side (the view and every control on the screen at once,
each control at least 44 by 44 CSS pixels, taps, a hold, a hold that slides
off or is cancelled, End, no sideways scrolling, also at 320 pixels); the
page opened as a file with nothing beside it; the pace of the drawing, and
none after Escape; a console free of warnings and errors; axe-core's
accessibility rules; and a browser without WebGL, which gets a message.
Prints the page's weight, the time to its first frame, its frame rate and
the browser's processor use while it sits still.
"""

import argparse
import base64
import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.common.exceptions import WebDriverException

# The real browser binary: Debian's /usr/bin/chromium is a wrapper script.
CHROMIUM = "/usr/lib/chromium/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
# Wide enough for the 500 by 500 canvas and the keys beside it.
VIEWPORT = (900, 640)
# A phone upright and on its side, in CSS pixels at 3 device pixels each.
PHONE, ON_ITS_SIDE, PHONE_PIXEL_RATIO = (390, 844), (844, 390), 3
NARROWEST = (320, 640)
# The smallest target for a finger that the usual guidelines allow, in CSS pixels.
FINGER = 44
PAGE = "pathwick.html"
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
README = os.path.join(SOURCE, "README.md")
PAGE_PICTURE = os.path.join(SOURCE, "docs", "web-page.png")
CONTROLS = ("tilt up", "tilt down", "turn left", "turn right", "step forward", "step back", "End")
# X's default key repeat, which a held control copies.
REPEAT_DELAY, REPEAT_INTERVAL = 0.660, 0.040

# Key names of xdriver's key syntax, as Selenium types them.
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

# Counts the frames the viewer draws (each clears the canvas once) and the
# display's refreshes (requestAnimationFrame callbacks), from now on.
COUNT_FRAMES = """
window.counted = {frames: 0, refreshes: 0};
const context = Module.ctx, clear = context.clear.bind(context);
context.clear = function (mask) { window.counted.frames++; return clear(mask); };
(function refresh() { window.counted.refreshes++; requestAnimationFrame(refresh); })();
"""
# Notes when the controls press a key, and which, from now on. Emscripten's
# export binds itself on its first call by setting Module._PressKey again:
# that setting goes behind the note-taker.
COUNT_PRESSES = """
window.presses = [];
window.pressed = [];
if (!window.countingPresses) {
  window.countingPresses = true;
  let uncounted = Module._PressKey;
  const counted = function (key) {
    window.presses.push(performance.now());
    window.pressed.push(key);
    return uncounted(key);
  };
  Object.defineProperty(Module, '_PressKey', {get: () => counted, set: press => { uncounted = press; }});
}
"""
# The layout as numbers: sideways scrolling, the canvas's size on screen and
# its drawing buffer, and where the view, the controls and the text are.
LAYOUT = """
const box = id => document.getElementById(id).getBoundingClientRect();
const canvas = document.getElementById('canvas');
return {scroll: document.documentElement.scrollWidth, width: window.innerWidth,
        shown: box('canvas').width, buffer: [canvas.width, canvas.height],
        stage: box('stage'), controls: box('controls'), text: document.querySelector('aside').getBoundingClientRect()};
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
                 # A desktop's mouse: headless Chromium has no pointing device of its own,
                 # so its pages would match (hover: none) as a phone does.
                 "--blink-settings=primaryHoverType=2,availableHoverTypes=2,primaryPointerType=4,availablePointerTypes=4",
                 f"--window-size={VIEWPORT[0]},{VIEWPORT[1]}", *extra]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        arguments.append("--no-sandbox")  # Chromium refuses to start as root without it
    for argument in arguments:
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    # A headless browser's window has no window manager to keep it focused,
    # and an unfocused page shows no focus outline: this one keeps it, as a
    # user's window in front would be.
    driver.execute_cdp_cmd("Emulation.setFocusEmulationEnabled", {"enabled": True})
    emulate(driver, VIEWPORT, touch=False)
    return driver


def emulate(driver, size, touch):
    """A desktop of `size`, or a phone's touch screen of that size."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": size[0], "height": size[1], "deviceScaleFactor": PHONE_PIXEL_RATIO if touch else 1,
                            "mobile": touch})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})


def console_problems(driver):
    """What the page said at level WARNING or SEVERE since the last call."""
    return [entry["message"] for entry in driver.get_log("browser") if entry["level"] in ("WARNING", "SEVERE")]


def quiet_console(driver, when):
    problems = console_problems(driver)
    if problems:
        fail(f"{when}: the console has warnings or errors: {problems}")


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


def focused(driver):
    return driver.execute_script("return document.activeElement.id || document.activeElement.textContent.slice(0, 40)")


def typed(keys):
    """The plan's key words as Selenium types them."""
    text = []
    for word in keys.split():
        shift, name = word.startswith("Shift+"), word.split("+")[-1]
        text.append(NAMED_KEYS.get(name, name.upper() if shift else name))
    return "".join(text)


def control(driver, name):
    """The on-screen control whose accessible name is `name`."""
    found = [button for button in driver.find_elements("css selector", "#controls button")
             if button.accessible_name == name]
    if len(found) != 1:
        fail(f"expected one control named \"{name}\", found {len(found)}")
    return found[0]


def finger(driver, kind, x=0, y=0):
    points = [] if kind in ("touchEnd", "touchCancel") else [{"x": x, "y": y}]
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})


def middle(driver, element):
    """The middle of `element` on the screen, scrolled into view if need be."""
    return driver.execute_script("""
        const element = arguments[0];
        element.scrollIntoView({block: 'nearest'});
        const box = element.getBoundingClientRect();
        return [box.left + box.width / 2, box.top + box.height / 2];""", element)


def touch(driver, element, seconds=0.0):
    """A finger on the middle of `element` for `seconds`, then lifted."""
    finger(driver, "touchStart", *middle(driver, element))
    if seconds:
        time.sleep(seconds)
    finger(driver, "touchEnd")


def key_table_names(readme):
    """The name for each key in the README's key table, in its own words: the
    verb and the way, as "tilt down" for "`q` tilts the view down, `z` up"."""
    names = {}
    for first, second, effect in re.findall(r"^\| `(\w)` / `(\w)` \| (.*) \|$", readme, re.M):
        pair = re.search(rf"\(`{first}` (\w+?)s? (?:the \w+ )?(\w+), `{second}` (\w+)\)", effect)
        verb, way, other = (pair or re.match(r"(\w+) (\w+) / (\w+)", effect)).groups()
        names[first], names[second] = f"{verb} {way}", f"{verb} {other}"
    return names


def check_control_names(driver):
    """Each control, pressed, sends the key whose effect the README's table
    calls by the control's name; End sends Escape."""
    with open(README) as source:
        names = key_table_names(source.read())
    if sorted(names) != sorted("qzdaws"):
        fail(f"the README's key table reads as {names}")
    driver.execute_script(COUNT_PRESSES)
    for name in CONTROLS[:-1]:
        touch(driver, control(driver, name))
    pressed = [chr(code) for code in driver.execute_script("return window.pressed")]
    wrong = [f"\"{name}\" sends {key!r}, which the README calls \"{names.get(key)}\""
             for name, key in zip(CONTROLS, pressed) if names.get(key) != name]
    if len(pressed) != len(CONTROLS) - 1 or wrong:
        fail(f"the controls' names do not match the README's key table: {wrong or pressed}")
    if control(driver, "End").get_attribute("data-key") != "Escape":
        fail("\"End\" does not send Escape")


def ended_by(driver):
    return driver.find_element("css selector", "#ended p").text


def check_reachable(driver, size, ended=False):
    """On a phone of `size`, the view and every control (or, once ended,
    "Start again") are on the screen at once, with no scrolling, each control
    at least a finger's size; End fills the rest of its row."""
    layout = driver.execute_script("""
        const box = e => { const b = e.getBoundingClientRect();
                           return {name: e.textContent.trim(), left: b.left, top: b.top, right: b.right,
                                   bottom: b.bottom, width: b.width, height: b.height}; };
        return {width: innerWidth, height: innerHeight, scrolled: [scrollX, scrollY],
                stage: box(document.getElementById('stage')), controls: box(document.getElementById('controls')),
                buttons: [...document.querySelectorAll('button')].filter(b => b.offsetParent).map(box)};""")
    where = f"at {size[0]} by {size[1]}{', ended' if ended else ''}"
    if [layout["width"], layout["height"]] != list(size) or layout["scrolled"] != [0, 0]:
        fail(f"{where}: the viewport is {layout['width']} by {layout['height']}, scrolled by {layout['scrolled']}")
    names = sorted(button["name"] for button in layout["buttons"])
    if names != sorted(CONTROLS + (("Start again",) if ended else ())):
        fail(f"{where}: the buttons shown are {names}")
    for box in [layout["stage"], *layout["buttons"]]:
        name = box["name"] if box is not layout["stage"] else "the view"
        if box["left"] < 0 or box["top"] < 0 or box["right"] > size[0] or box["bottom"] > size[1]:
            fail(f"{where}: {name} is not all on the screen: {box}")
        if box is not layout["stage"] and (box["width"] < FINGER or box["height"] < FINGER):
            fail(f"{where}: \"{name}\" is {box['width']:.0f} by {box['height']:.0f} CSS pixels, "
                 f"under {FINGER} by {FINGER}")
    end = next(box for box in layout["buttons"] if box["name"] == "End")
    if abs(end["right"] - layout["controls"]["right"]) > 1:
        fail(f"{where}: End leaves a gap at the end of its row: {end}, in {layout['controls']}")


def check_hold_stops(driver, name):
    """A held control stops repeating as soon as its finger slides off it,
    and when the touch is cancelled."""
    button = control(driver, name)
    for how in ("slides off", "is cancelled"):
        driver.execute_script(COUNT_PRESSES)
        x, y = middle(driver, button)
        finger(driver, "touchStart", x, y)
        time.sleep(REPEAT_DELAY + 0.25)
        if how == "slides off":
            height = button.rect["height"]
            finger(driver, "touchMove", x, y - 2 * height)
        else:
            finger(driver, "touchCancel")
        held = len(driver.execute_script("return window.presses"))
        time.sleep(0.6)
        after = len(driver.execute_script("return window.presses"))
        if how == "slides off":
            finger(driver, "touchEnd")
        if held < 3 or after != held:
            fail(f"a hold on \"{name}\" whose touch {how} pressed {held} times while held, "
                 f"then {after - held} more times")


def accessibility_violations(driver, axe):
    """axe-core's violations on the page as it is now, one line each."""
    driver.execute_script(axe)
    violations = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        axe.run(document).then(result => done(result.violations.map(
            v => v.id + ': ' + v.help + ' (' + v.nodes.map(n => n.target.join(' ')).join(', ') + ')')));""")
    return violations


def require_accessible(driver, axe, when):
    violations = accessibility_violations(driver, axe)
    if violations:
        fail(f"{when}: axe-core finds {len(violations)} violations: {violations}")


def processor_ticks(driver):
    """Processor time used so far by the browser's processes (those under
    chromedriver), in clock ticks."""
    children, ticks = {}, {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue  # ended meanwhile
            children.setdefault(int(fields[1]), []).append(int(entry))
            ticks[int(entry)] = int(fields[11]) + int(fields[12])  # user and system time
    total, todo = 0, list(children.get(driver.service.process.pid, []))
    while todo:
        process = todo.pop()
        total += ticks[process]
        todo.extend(children.get(process, []))
    return total


def frames_counted(driver):
    counted = driver.execute_script("return window.counted")
    return counted["frames"], counted["refreshes"]


def pace(driver, seconds=3.0):
    """Frames drawn and display refreshes a second, and the share of one
    core the browser used, while the page sits still for `seconds`."""
    frames, refreshes = frames_counted(driver)
    ticks, start = processor_ticks(driver), time.monotonic()
    time.sleep(seconds)
    frames_after, refreshes_after = frames_counted(driver)
    ticks_after, elapsed = processor_ticks(driver), time.monotonic() - start
    return ((frames_after - frames) / elapsed, (refreshes_after - refreshes) / elapsed,
            (ticks_after - ticks) / os.sysconf("SC_CLK_TCK") / elapsed)


def started_again(driver):
    try:
        return driver.execute_script("return !document.getElementById('canvas').hidden && "
                                     "document.activeElement.id === 'canvas'") and \
            driver.execute_script(CANVAS_STATE)[1]
    except WebDriverException:
        return False  # between the old page and the new one


def check_keyboard_alone(driver, url, save):
    """Tab in and out of the view, Escape, then Enter or Space on "Start
    again", with no pointer at all."""
    keys = ActionChains(driver)
    for restart_key, name in ((Keys.ENTER, "restarted_by_enter"), (Keys.SPACE, "restarted_by_space")):
        open_page(driver, url)
        if focused(driver) != "canvas":
            fail("the view does not have the keyboard focus when the page opens")
        outline = driver.execute_script(
            "const style = getComputedStyle(document.getElementById('canvas'));"
            "return [style.outlineStyle, parseFloat(style.outlineWidth)]")
        if outline[0] == "none" or outline[1] < 1:
            state = driver.execute_script("return [document.hasFocus(), document.activeElement.id, document.getElementById('canvas').matches(':focus')]")
            fail(f"the focused view shows no outline ({outline}) {state}")
        keys.key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        if focused(driver) == "canvas":
            fail("Shift+Tab does not leave the view")
        keys.send_keys(Keys.TAB).perform()
        if focused(driver) != "canvas":
            fail(f"Tab does not reach the view (the focus is on {focused(driver)!r})")
        keys.send_keys(Keys.TAB).perform()
        if focused(driver) != CONTROLS[0]:
            fail(f"Tab does not leave the view for \"{CONTROLS[0]}\" (the focus is on {focused(driver)!r})")
        # Away from the view, the viewer's keys are the page's: nothing turns.
        keys.send_keys("dddddqqqqq").perform()
        keys.key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        if focused(driver) != "canvas":
            fail("Shift+Tab does not come back to the view")
        save("keys_away_from_the_view", "", settled_canvas(driver))
        keys.send_keys(Keys.ESCAPE).perform()
        wait_for(lambda: driver.find_element("id", "ended").is_displayed(), 10, "the ended state after Escape")
        if focused(driver) != "restart":
            fail(f"after Escape the focus is on {focused(driver)!r}, not on \"Start again\"")
        if "(Escape)" not in ended_by(driver):
            fail(f"after Escape the page says {ended_by(driver)!r}")
        keys.send_keys(restart_key).perform()
        wait_for(lambda: started_again(driver), 30, "the page again, with the view in focus")
        save(name, "", settled_canvas(driver))
        quiet_console(driver, "keyboard alone")


def check_feedback(driver, url):
    """A control looks different with the mouse over it, and again while it
    is pressed."""
    open_page(driver, url)
    button = control(driver, "turn left")

    def look():
        return driver.execute_script(
            "const style = getComputedStyle(arguments[0]); return [style.backgroundColor, style.borderColor]", button)
    rest = look()
    ActionChains(driver).move_to_element(button).perform()
    hover = look()
    ActionChains(driver).click_and_hold(button).perform()
    pressed = look()
    ActionChains(driver).release(button).move_to_element(driver.find_element("id", "canvas")).perform()
    if len({tuple(rest), tuple(hover), tuple(pressed)}) != 3:
        fail(f"a control looks the same at rest, under the mouse and pressed: {rest}, {hover}, {pressed}")


def check_pace_and_end(driver, url, axe):
    """The page draws once per display refresh at most, and not at all after
    Escape; axe-core finds nothing on the running or the ended page."""
    open_page(driver, url)
    require_accessible(driver, axe, "the running page")
    driver.execute_script(COUNT_FRAMES)
    time.sleep(0.5)
    rate, display, busy = pace(driver)
    if not 0 < rate <= display + 1:
        fail(f"the page draws {rate:.1f} frames a second, at a display rate of {display:.1f}")
    driver.find_element("id", "canvas").send_keys(Keys.ESCAPE)
    wait_for(lambda: driver.find_element("id", "ended").is_displayed(), 10, "the ended state after Escape")
    if driver.find_element("id", "canvas").is_displayed():
        fail("the canvas still shows after Escape")
    if not driver.execute_script("return Module.ctx.isContextLost()"):
        fail("the viewer's GL context was not given back after Escape")
    frames = frames_counted(driver)[0]
    time.sleep(1)
    after = frames_counted(driver)[0] - frames
    if after:
        fail(f"the page drew {after} frames in the second after Escape")
    require_accessible(driver, axe, "the ended page")
    quiet_console(driver, "pace and Escape")
    return rate, display, busy


def check_phone(driver, url, axe, save):
    """A phone: upright and on its side the view and every control are on the
    screen at once, each big enough for a finger; the controls, by touch, do
    what the keys do, and a hold stops when its finger slides off; a tap on
    the view says nothing; End ends the viewer and says so; the page fits
    the width, also at 320 pixels."""
    emulate(driver, PHONE, touch=True)
    open_page(driver, url)
    check_fits(driver, PHONE)
    check_reachable(driver, PHONE)
    require_accessible(driver, axe, "the running page on a phone")
    touch(driver, driver.find_element("id", "canvas"))
    right = control(driver, "turn right")
    for _ in range(50):
        touch(driver, right)
    save("touch_turn_right_50", "d*50", settled_canvas(driver))
    quiet_console(driver, "taps")

    # Held, a control repeats: the first repeat after 660 ms, then 25 a second.
    driver.execute_script(COUNT_PRESSES)
    touch(driver, right, 1.5)
    time.sleep(0.3)
    presses = driver.execute_script("return window.presses")
    gaps = sorted((b - a) / 1000 for a, b in zip(presses[1:], presses[2:]))
    if len(presses) < 10 or not REPEAT_DELAY - 0.01 <= (presses[1] - presses[0]) / 1000 <= REPEAT_DELAY + 0.15 or \
            not REPEAT_INTERVAL - 0.005 <= gaps[len(gaps) // 2] <= REPEAT_INTERVAL + 0.015:
        fail(f"a hold of 1.5 s pressed {len(presses)} times, first repeat after "
             f"{presses[1] - presses[0] if len(presses) > 1 else 0:.0f} ms, then every "
             f"{1000 * gaps[len(gaps) // 2] if gaps else 0:.0f} ms")
    save("touch_turn_right_held", f"d*{50 + len(presses)}", settled_canvas(driver))
    check_hold_stops(driver, "turn right")
    check_control_names(driver)

    touch(driver, control(driver, "End"))
    wait_for(lambda: driver.find_element("id", "ended").is_displayed(), 10, "the ended state after \"End\"")
    if "(End)" not in ended_by(driver) or "Escape" in ended_by(driver):
        fail(f"after a tap on End the page says {ended_by(driver)!r}")
    check_reachable(driver, PHONE, ended=True)
    require_accessible(driver, axe, "the ended page on a phone")
    quiet_console(driver, "the phone")
    print(f"phone: 50 taps, a hold of 1.5 s gave {len(presses)} presses "
          f"(first repeat after {presses[1] - presses[0]:.0f} ms, then every {1000 * gaps[len(gaps) // 2]:.1f} ms)")

    # On its side, the view fits the height with the controls beside it.
    emulate(driver, ON_ITS_SIDE, touch=True)
    open_page(driver, url)
    check_reachable(driver, ON_ITS_SIDE)
    require_accessible(driver, axe, "the running page on a phone on its side")
    touch(driver, control(driver, "End"))
    wait_for(lambda: driver.find_element("id", "ended").is_displayed(), 10, "the ended state after \"End\"")
    check_reachable(driver, ON_ITS_SIDE, ended=True)
    quiet_console(driver, "the phone on its side")

    emulate(driver, NARROWEST, touch=True)
    open_page(driver, url)
    check_fits(driver, NARROWEST)


def check_fits(driver, size):
    layout = driver.execute_script(LAYOUT)
    where = f"at {size[0]} by {size[1]}"
    if layout["width"] != size[0]:
        fail(f"{where}: the viewport is {layout['width']} wide")
    if layout["scroll"] > layout["width"]:
        fail(f"{where}: the page scrolls sideways ({layout['scroll']} pixels wide)")
    if layout["buffer"] != [500, 500] or not layout["shown"] < size[0]:
        fail(f"{where}: the canvas shows {layout['shown']} wide, its buffer is {layout['buffer']}")
    stage, controls, text = layout["stage"], layout["controls"], layout["text"]
    if controls["top"] < stage["bottom"] or text["top"] < controls["bottom"]:
        fail(f"{where}: the view, its controls and the text are not stacked in that order: {layout}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="the web preset's build folder")
    parser.add_argument("--check", required=True, help="the web_check program")
    parser.add_argument("--axe", required=True, help="axe-core's axe.min.js (npm ci --prefix tests/web)")
    parser.add_argument("--snapshot", help="pathwick-snapshot, to compare pixels with the desktop")
    parser.add_argument("--out", required=True, help="where to keep the pictures")
    arguments = parser.parse_args()

    page = os.path.join(arguments.page, PAGE)
    if not os.path.isfile(page):
        fail(f"{arguments.page} lacks {PAGE}: build the page first "
             "(cmake --preset web && cmake --build --preset web)")
    for program in (CHROMIUM, CHROMEDRIVER):
        if not os.access(program, os.X_OK):
            fail(f"{program} is missing (Debian packages chromium and chromium-driver)")
    if not os.path.isfile(arguments.axe):
        fail(f"{arguments.axe} is missing: install axe-core with npm ci --prefix tests/web")
    with open(arguments.axe) as source:
        axe = source.read()
    shutil.rmtree(arguments.out, ignore_errors=True)
    os.makedirs(arguments.out)
    plan = subprocess.run([arguments.check, "plan"], check=True, capture_output=True, text=True).stdout
    sequences = [line.split("\t", 1) for line in plan.splitlines() if line]

    # Pictures beyond the window tests' sequences: the keys that give each.
    extras = {}

    def save(name, keys, picture):
        with open(os.path.join(arguments.out, f"{name}.png"), "wb") as out:
            out.write(picture)
        if name not in dict(sequences):
            extras[name] = keys

    server = serve(arguments.page)
    url = f"http://127.0.0.1:{server.server_address[1]}/{PAGE}"
    profile = tempfile.mkdtemp(prefix="pathwick-web-test.")
    driver = browser(profile)
    try:
        viewport = driver.execute_script("return [window.innerWidth, window.innerHeight]")
        if tuple(viewport) != VIEWPORT:
            fail(f"the viewport is {viewport[0]} by {viewport[1]}, not {VIEWPORT[0]} by {VIEWPORT[1]}")
        first_frames = []
        for name, keys in sequences:
            first_frames.append(open_page(driver, url))
            if focused(driver) != "canvas":
                fail(f"{name}: the canvas does not have the keyboard focus when the page opens")
            canvas = driver.find_element("id", "canvas")
            canvas.click()  # a click gives the focus back, as a user would
            if keys.strip():
                canvas.send_keys(typed(keys))
            save(name, keys, settled_canvas(driver))
            quiet_console(driver, name)
        # The page as the README shows it, in docs/web-page.png.
        open_page(driver, url)
        driver.save_screenshot(os.path.join(arguments.out, "web-page.png"))

        check_keyboard_alone(driver, url, save)
        check_feedback(driver, url)
        rate, display, busy = check_pace_and_end(driver, url, axe)

        # Opened as a file, alone in its folder: its icon is inside it.
        alone = tempfile.mkdtemp(prefix="pathwick-web-page.")
        shutil.copy(page, alone)
        open_page(driver, "file://" + os.path.join(alone, PAGE))
        save("opened_as_a_file", "", settled_canvas(driver))
        quiet_console(driver, "opened as a file")
        shutil.rmtree(alone)

        check_phone(driver, url, axe, save)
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

    first_frames.sort()
    print(f"page weight: {PAGE} {os.path.getsize(page)} bytes, the whole page")
    print(f"navigation to first frame: median {1000 * first_frames[len(first_frames) // 2]:.0f} ms, "
          f"best {1000 * first_frames[0]:.0f} ms over {len(first_frames)} loads")
    print(f"at rest: {rate:.1f} frames a second at a display rate of {display:.1f}, "
          f"the browser's processes using {100 * busy:.0f}% of a core")
    if arguments.snapshot:
        for name, keys in [*sequences, *extras.items()]:
            words = " ".join(word.split("+")[-1].upper() if word.startswith("Shift+") else word
                             for word in keys.split())
            subprocess.run([arguments.snapshot, "--keys", words, os.path.join(arguments.out, f"{name}.desktop.png")],
                           check=True)
    checked = subprocess.run([arguments.check, "check", arguments.out,
                              *[part for name, keys in extras.items() for part in (name, keys)]], text=True)
    if checked.returncode != 0:
        fail("some pictures do not match the oracle or the desktop")
    fresh = os.path.join(arguments.out, "web-page.png")
    if subprocess.run([arguments.check, "same", fresh, PAGE_PICTURE]).returncode != 0:
        fail(f"the page no longer looks as {os.path.relpath(PAGE_PICTURE, SOURCE)} shows it; if it should, "
             f"look at {fresh} and copy it there")
    print(f"web: {len(sequences)} sequences and {len(extras)} more pictures checked in the browser; "
          "the keyboard alone, a phone, a file, the pace, the console, axe-core and the no-WebGL message seen")


if __name__ == "__main__":
    main()
