"""The page in Debian's headless Chromium over the DevTools protocol, against a local server
on 127.0.0.1, its frames compared with varnholm-render's.

    page_tests.py SITE_DIR [unittest arguments]

VARNHOLM_RENDER names the renderer (the default build's); VARNHOLM_CHROMIUM the browser."""

import base64
import json
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

try:
    from devtools import Browser, Server, find_chromium
    NO_CLIENT = None
except ImportError as error:
    NO_CLIENT = f"no DevTools client: {error} (apt-get install python3-websocket)"

HERE = os.path.dirname(os.path.abspath(__file__))
STATUE = "VHstatueliberte3.bmp"
MODEL_VIEW = "vuetresbeaumodele2.bmp"
SITE = None
RENDER = os.environ.get("VARNHOLM_RENDER", "")
COMPARE = open(os.path.join(HERE, "compare.js"), encoding="utf-8").read()

# A clock the test moves by hand: the page's pace then draws one frame each time the clock
# passes a frame's period, whatever the machine's speed.
FAKE_CLOCK = """
(() => {
  let now = 0;
  const timers = [];
  performance.now = () => now;
  window.setTimeout = (callback, delay) => { timers.push({ at: now + (delay || 0), callback }); return timers.length; };
  window.testClock = {
    advance(ms) {
      now += ms;
      const due = timers.filter((t) => t.at <= now);
      timers.splice(0, timers.length, ...timers.filter((t) => t.at > now));
      for (const t of due) t.callback();
    },
  };
})();
"""

browser = None


def missing():
    """Why the tests cannot run here, or None."""
    if NO_CLIENT:
        return NO_CLIENT
    if find_chromium() is None:
        return "no chromium on PATH (apt-get install chromium) and no VARNHOLM_CHROMIUM"
    if not os.access(RENDER, os.X_OK):
        return f"no varnholm-render at {RENDER!r} to compare with: build the default preset first"
    return None


def setUpModule():
    global browser
    browser = Browser(find_chromium())


def tearDownModule():
    if browser:
        browser.close()


def bmp24(width, height, pixel):
    """A bottom-up 24-bit BMP file, pixel(x, y) giving (r, g, b)."""
    row_size = (width * 3 + 3) & ~3
    rows = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows += row + bytes(row_size - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + bytes(rows)


def solid_png(width, height, rgb):
    """A PNG of one colour, base64."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = (b"\0" + bytes(rgb) * width) * height
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    return base64.b64encode(data).decode()


def unseen_pictures(seed):
    """Two pictures no test has seen before: random sizes and colours."""
    rng = random.Random(seed)
    pictures = {}
    for name in (STATUE, MODEL_VIEW):
        w, h = rng.randint(20, 300), rng.randint(20, 200)
        base = [rng.randrange(256) for _ in range(6)]
        pictures[name] = bmp24(w, h, lambda x, y, b=base: ((b[0] + x * b[3]) % 256, (b[1] + y * b[4]) % 256, (b[2] + (x ^ y) * b[5]) % 256))
    return pictures


class SiteTest(unittest.TestCase):
    """Each test serves its own copy of the site, with the pictures it chooses, from its own
    server, so that no two share an origin, a cache or a service worker."""

    pictures = None  # name -> bytes; None: the site's own; a name left out is missing

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="varnholm-site-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.site = os.path.join(self.folder, "site")
        shutil.copytree(SITE, self.site)
        self.pictures_dir = os.path.join(self.folder, "pictures")
        os.mkdir(self.pictures_dir)
        for name in (STATUE, MODEL_VIEW):
            if self.pictures is not None:
                os.remove(os.path.join(self.site, name))
                if name in self.pictures:
                    with open(os.path.join(self.site, name), "wb") as f:
                        f.write(self.pictures[name])
            if os.path.exists(os.path.join(self.site, name)):
                shutil.copy(os.path.join(self.site, name), self.pictures_dir)
        self.references = os.path.join(self.folder, "references")
        os.mkdir(self.references)
        self.server = Server(self.site)
        self.addCleanup(self.server.stop)
        self.page = self.new_page()
        self.addCleanup(self.page.close)

    def new_page(self):
        return browser.new_page()

    def render(self, frames, pictures_dir=None, name=None):
        """varnholm-render's frames, as the references; a run that fails writes its failed
        frame and stops."""
        out = os.path.join(self.folder, "render")
        shutil.rmtree(out, ignore_errors=True)
        subprocess.run([RENDER, "frames", "--frames", ",".join(map(str, frames)), "--out", out,
                        "--dir", pictures_dir or self.pictures_dir], capture_output=True, check=False)
        for frame in frames:
            path = os.path.join(out, f"frame-{frame:03d}.png")
            if os.path.exists(path):
                shutil.copy(path, os.path.join(self.references, name or os.path.basename(path)))

    def reference(self, name):
        with open(os.path.join(self.references, name), "rb") as f:
            return base64.b64encode(f.read()).decode()

    def differ(self, shot, reference, scale=1):
        """How the screenshot `shot` (base64 PNG, and where the client area is in it, or None
        for all of it) differs from the reference."""
        data, area = shot
        return self.page.evaluate(f"({COMPARE})({data!r}, {reference!r}, {scale}, {json.dumps(area)})", timeout=120)

    def device_pixels(self):
        """How many device pixels wide the page shows each pixel of the client area."""
        return float(self.page.evaluate("document.getElementById('stage').dataset.devicePixels"))

    def assert_shows(self, reference, scale=None):
        """The client area as shown is the reference, at the scale the page shows it."""
        scale = scale or self.device_pixels()
        # What changed last (a box closed) on the screen too, in an engine that paints late.
        self.page.evaluate("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))")
        result = self.differ(self.page.screenshot_of("#client"), self.reference(reference), scale)
        expected = (math.ceil(1024 * scale), math.ceil(719 * scale))
        self.assertEqual((result["width"], result["height"]), expected, "screenshot size")
        self.assertEqual(result["differ"], 0, f"pixels unlike {reference}, first {result['first']}")

    def assert_told_in_the_client_area(self, what):
        """The client area says `what`, in view, and the page offers nothing beside it."""
        state = self.page.evaluate("""(() => {
          const n = document.getElementById('notice');
          const r = n.getBoundingClientRect(), c = document.getElementById('frame').getBoundingClientRect();
          return { text: n.textContent, role: n.getAttribute('role'), hidden: n.hidden,
                   within: r.left >= c.left && r.top >= c.top && r.right <= c.right + 1 && r.bottom <= c.bottom + 1
                     && c.bottom <= innerHeight && c.right <= innerWidth,
                   play: document.getElementById('play') !== null, extras: document.getElementById('extras').hidden };
        })()""")
        self.assertIn(what, state["text"])
        self.assertEqual({k: state[k] for k in ("role", "hidden", "within", "play", "extras")},
                         {"role": "alert", "hidden": False, "within": True, "play": False, "extras": True})

    def play_rect(self):
        """Play on the screen, in CSS pixels: [left, top, width, height]."""
        return self.page.evaluate("(() => { const r = document.getElementById('play').getBoundingClientRect(); "
                                  "return [r.left, r.top, r.width, r.height]; })()")

    def click_play(self):
        left, top, width, height = self.play_rect()
        self.page.click(left + width / 2, top + height / 2)

    def frame_shown(self):
        return int(self.page.evaluate("document.getElementById('screen').dataset.frame ?? -1"))

    def play_with_enter(self, timeout=120):
        """Presses Enter and waits for the run it starts to end, finished or failed."""
        before = self.page.evaluate("performance.getEntriesByName('varnholm-run').length")
        self.press_enter()
        self.page.wait_for(f"performance.getEntriesByName('varnholm-run').length > {before}", timeout, "the run to end")
        self.assertEqual(self.page.evaluate("document.getElementById('screen').getAttribute('aria-busy')"), "false")

    def press_enter(self):
        self.page.press_enter()

    def box(self):
        """The box: its state, its drawn client area's size in the window's pixels, and
        whether it is shown over the middle of the client area, within a device pixel."""
        return self.page.evaluate("""(() => {
          const box = document.getElementById('box');
          const client = box.querySelector('.box-client');
          const b = box.getBoundingClientRect(), f = document.getElementById('client').getBoundingClientRect();
          const near = (a, c) => Math.abs(a - c) <= 1 / devicePixelRatio + 1e-6;
          return { open: box.open, modal: box.matches(':modal'), title: document.getElementById('box-title').textContent,
                   text: document.getElementById('box-text').textContent, focus: document.activeElement.id,
                   role: box.getAttribute('role') || 'dialog', lang: document.getElementById('box-text').closest('[lang]').lang,
                   size: [client.offsetWidth, client.offsetHeight],
                   centred: near(b.left + b.width / 2, f.left + f.width / 2) && near(b.top + b.height / 2, f.top + f.height / 2) };
        })()""")


class IdleAndKeyboard(SiteTest):
    def test_idle_page_has_the_window_and_focus_on_play(self):
        self.page.before_scripts("""document.addEventListener('DOMContentLoaded', () => {
          const notice = document.getElementById('notice');
          window.noticeAtLoad = [notice.hidden, notice.textContent];
        });""")
        self.page.open(self.server.url)
        state = self.page.evaluate("""(() => {
          const play = document.getElementById('play');
          const client = document.getElementById('frame').getBoundingClientRect();
          return { title: document.title, focus: document.activeElement.id, tag: document.activeElement.tagName,
                   play: [play.offsetLeft, play.offsetTop, play.offsetWidth, play.offsetHeight],
                   client: [client.width, client.height],
                   label: document.getElementById('screen').getAttribute('aria-label'),
                   busy: document.getElementById('screen').getAttribute('aria-busy'),
                   face: getComputedStyle(document.getElementById('client')).backgroundColor,
                   heading: document.querySelector('h1').textContent, welcome: document.querySelector('#welcome p').textContent,
                   loading: window.noticeAtLoad, notice: document.getElementById('notice').hidden };
        })()""")
        self.assertEqual(state["title"], "Coming in Varnholm")
        self.assertEqual((state["focus"], state["tag"]), ("play", "BUTTON"))
        # In the window's pixels, at the desktop's place, and shown there at the page's scale.
        self.assertEqual(state["play"], [16, 16, 89, 33])
        self.assertEqual(state["client"], [1024, 719])
        left, top = self.page.evaluate("(() => { const r = document.getElementById('client').getBoundingClientRect(); return [r.left, r.top]; })()")
        self.assertEqual(self.play_rect(), [left + 16, top + 16, 89, 33])
        self.assertEqual(state["face"], "rgb(212, 208, 200)")
        self.assertEqual(state["busy"], "false")
        self.assertTrue(state["label"])
        # The welcome says what this is and how to start it; the client area said it was
        # loading until the window was there.
        self.assertEqual(state["heading"], "Coming in Varnholm")
        self.assertIn("Play", state["welcome"])
        self.assertIn("Enter", state["welcome"])
        self.assertEqual(state["loading"], [False, "Loading the fly-in…"])
        self.assertTrue(state["notice"])
        # Nothing drawn yet: the client area is the button face, as the renderer's empty canvas.
        compared = self.differ(self.page.screenshot_of("#client"), solid_png(1024, 719, (212, 208, 200)))
        self.assertEqual(compared["differ"], 0, f"idle page unlike the button face, first {compared['first']}")
        # Everything the page offers is reached with Tab alone, and Play again after the rest
        # (past the document itself).
        order = []
        for _ in range(7):
            self.page.key("Tab", "Tab", 9)
            order.append(self.page.evaluate("(() => { const e = document.activeElement; "
                                            "return (e.closest('[data-name]')?.dataset.name ?? '') + ' ' + (e.id || e.className || e.type || e.tagName); })()"))
        self.assertEqual(order, [" fullscreen", " pace", f"{STATUE} file", f"{STATUE} default", f"{MODEL_VIEW} file",
                                 f"{MODEL_VIEW} default", " A"])
        self.page.key("Tab", "Tab", 9)
        self.page.key("Tab", "Tab", 9)
        self.assertEqual(self.page.evaluate("document.activeElement.id"), "play")

    def test_full_screen_shows_the_client_area_alone_and_the_keys_stay_the_windows(self):
        self.render([700])
        self.page.open(self.server.url + "?fps=original")
        x, y = self.page.evaluate("(() => { const r = document.getElementById('fullscreen').getBoundingClientRect(); "
                                  "return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        self.page.click(x, y)
        self.page.wait_for("document.fullscreenElement === document.getElementById('stage') && "
                           "document.getElementById('fullscreen').textContent === 'Leave full screen'", 30, "full screen")
        self.page.evaluate("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))")
        shown = self.page.evaluate("""(() => {
          const c = document.getElementById('client').getBoundingClientRect();
          return { focus: document.activeElement.id, middle: [c.left + c.width / 2, c.top + c.height / 2],
                   view: [innerWidth, innerHeight] };
        })()""")
        self.assertEqual(shown["focus"], "play")
        for middle, room in zip(shown["middle"], shown["view"]):
            self.assertLessEqual(abs(middle - room / 2), 1)
        self.play_with_enter()
        self.assertEqual(self.frame_shown(), 700)
        self.assert_shows("frame-700.png")
        self.page.evaluate("document.exitFullscreen()")
        self.page.wait_for("document.fullscreenElement === null && document.getElementById('fullscreen').textContent === 'Full screen'",
                           30, "the end of full screen")

    def test_the_pace_asked_for_is_chosen_and_a_wrong_one_said(self):
        cases = [("", "60", ""), ("?fps=30", "30", ""), ("?fps=original", "original", ""),
                 ("?fps=fast", "60", "?fps=fast is not a pace"), ("?fps=-5", "60", "?fps=-5 is not a pace")]
        for query, chosen, note in cases:
            with self.subTest(query=query):
                self.page.open(self.server.url + query)
                state = self.page.evaluate("[document.getElementById('pace').value, document.getElementById('pace-note').textContent]")
                self.assertEqual(state[0], chosen)
                self.assertIn(note, state[1])
                self.assertEqual(note == "", state[1] == "", state[1])

    def test_enter_plays_to_the_last_frame_which_stays(self):
        self.render([700])
        self.page.open(self.server.url + "?fps=original")
        self.play_with_enter()
        self.assertEqual(self.frame_shown(), 700)
        self.assert_shows("frame-700.png")
        self.assertEqual(self.page.evaluate("document.activeElement.id"), "play")

    def test_presses_during_a_run_wait_and_each_plays_once_more(self):
        self.page.before_scripts(FAKE_CLOCK)
        self.page.open(self.server.url + "?fps=10")
        self.press_enter()
        # A held key repeats; the repeats are one press.
        self.page.send("Input.dispatchKeyEvent", {"type": "keyDown", "key": "Enter", "code": "Enter",
                                                   "windowsVirtualKeyCode": 13, "text": "\r", "autoRepeat": True})
        self.click_play()
        self.page.wait_for("document.getElementById('screen').dataset.frame === '0'", what="frame 0")
        self.page.evaluate("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())))")
        self.assertEqual(self.frame_shown(), 0, "a press during the run started nothing at once")
        # The run at its own pace to its end, then the waiting click's run, then nothing more.
        self.assertEqual(self.runs_to_the_end(), {"starts": 1, "last": 700, "busy": "false"})

    def test_enter_held_through_a_run_plays_once_more(self):
        # As on the desktop: the repeats that pile up while a run plays are one press waiting.
        self.page.before_scripts(FAKE_CLOCK)
        self.page.open(self.server.url + "?fps=10")
        enter = {"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13}
        self.page.send("Input.dispatchKeyEvent", {"type": "keyDown", "text": "\r", **enter})
        for _ in range(5):
            self.page.send("Input.dispatchKeyEvent", {"type": "keyDown", "text": "\r", "autoRepeat": True, **enter})
        self.page.send("Input.dispatchKeyEvent", {"type": "keyUp", **enter})
        self.page.wait_for("document.getElementById('screen').dataset.frame === '0'", what="frame 0")
        self.assertEqual(self.runs_to_the_end(), {"starts": 1, "last": 700, "busy": "false"})

    def runs_to_the_end(self):
        """Moves the fake clock on until the runs have ended: how often a run started again,
        the frame left, and whether the drawing is still marked busy."""
        return self.page.evaluate("""(async () => {
          const screen = document.getElementById('screen');
          let starts = 0, last = 0, quiet = 0;
          for (let i = 0; i < 1600 && quiet < 30; ++i) {
            testClock.advance(100);
            await new Promise((r) => requestAnimationFrame(() => r()));
            const frame = Number(screen.dataset.frame);
            if (frame < last) ++starts;
            quiet = starts > 0 && frame === 700 && frame === last ? quiet + 1 : 0;
            last = frame;
          }
          return { starts, last, busy: screen.getAttribute('aria-busy') };
        })()""", timeout=240)


class Frames(SiteTest):
    def test_frames_mid_run_equal_the_renderers(self):
        frames = [0, 360, 500, 501]
        self.render(frames)
        self.page.before_scripts(FAKE_CLOCK)
        self.page.open(self.server.url + "?fps=10")
        self.click_play()
        # Frame 0 comes at once; each later one when the clock has moved one period on.
        self.page.wait_for("document.getElementById('screen').dataset.frame === '0'", what="frame 0")
        for frame in frames:
            self.page.evaluate(f"""(async () => {{
              const screen = document.getElementById('screen');
              while (Number(screen.dataset.frame) < {frame}) {{
                testClock.advance(100);
                await new Promise((r) => requestAnimationFrame(() => r()));
              }}
            }})()""", timeout=120)
            self.assertEqual(self.frame_shown(), frame)
            self.assertEqual(self.page.evaluate("document.getElementById('screen').getAttribute('aria-busy')"), "true")
            self.assert_shows(f"frame-{frame:03d}.png")

    def test_a_slow_run_shows_only_whole_frames(self):
        # Slow enough that a loaded machine still looks at several frames: 12 s for 60.
        shown = range(0, 61)
        self.render(list(shown))
        self.page.open(self.server.url + "?fps=5")
        self.click_play()
        seen = set()
        while len(seen) < 8:
            # The screen shows one of the frames the page presented around the screenshot,
            # or the one before them, still on its way to the screen; never part of one.
            before = self.frame_shown()
            shot = self.page.screenshot_of("#client")
            after = self.frame_shown()
            if after >= 59:
                break
            candidates = range(max(before - 1, 0), after + 1)
            results = [self.differ(shot, self.reference(f"frame-{n:03d}.png"))["differ"] for n in candidates]
            self.assertIn(0, results, f"the screen between frames {before} and {after} is no whole frame")
            seen.add(candidates[results.index(0)])
        self.assertGreaterEqual(len(seen), 3, "too few distinct frames seen to tell")

    def test_device_pixel_ratio_2_gives_exact_blocks_and_1_5_no_blur(self):
        # At 1.5 a second device pixel per pixel does not fit beside the welcome: one does.
        self.render([700])
        for ratio, blocks in ((2, 2), (1.5, 1)):
            with self.subTest(ratio=ratio):
                self.page.set_scale(ratio)
                self.page.open(self.server.url + "?fps=original")
                self.play_with_enter()
                self.assertEqual(self.frame_shown(), 700)
                self.assertEqual(self.device_pixels(), blocks)
                self.assert_shows("frame-700.png")


# The desktop's boxes for these messages, DejaVu Sans at 11 pixels: the text's width (Xft's
# advances: 292 and 318) between the icon's column and the margin, and a line's height.
BOX_SIZES = {f"Impossible d'ouvrir le fichier {STATUE}.": [360, 91],
             f"Impossible d'ouvrir le fichier {MODEL_VIEW}.": [386, 91]}


class MissingPictures(SiteTest):
    def check_box(self, text):
        self.page.wait_for("document.getElementById('box').open", what="the message box")
        box = self.box()
        self.assertEqual(box, {"open": True, "modal": True, "title": "varnholm", "text": text, "focus": "box-ok",
                               "role": "alertdialog", "lang": "fr", "size": BOX_SIZES[text], "centred": True})
        # The page is inert behind the box: a click on Play starts nothing.
        frame = self.frame_shown()
        self.click_play()
        self.assertEqual(self.frame_shown(), frame)
        self.assertTrue(self.box()["open"])
        self.press_enter()
        self.page.wait_for("!document.getElementById('box').open", what="the box to close")
        self.assertEqual(self.page.evaluate("document.activeElement.id"), "play")


class StatueMissing(MissingPictures):
    pictures = {MODEL_VIEW: open(os.path.join(os.path.dirname(HERE), "..", "assets", MODEL_VIEW), "rb").read()}

    def test_statue_missing(self):
        self.render([0])
        self.page.open(self.server.url + "?fps=original")
        self.press_enter()
        self.check_box(f"Impossible d'ouvrir le fichier {STATUE}.")
        self.assertEqual(self.frame_shown(), 0)
        self.assert_shows("frame-000.png")


class ModelViewMissing(MissingPictures):
    pictures = {STATUE: open(os.path.join(os.path.dirname(HERE), "..", "assets", STATUE), "rb").read()}

    def test_model_view_missing(self):
        self.render([501])
        self.page.open(self.server.url + "?fps=original")
        self.press_enter()
        self.check_box(f"Impossible d'ouvrir le fichier {MODEL_VIEW}.")
        # 501 whole frames, then the first approach frame as far as it went.
        self.assertEqual(self.frame_shown(), 501)
        self.assert_shows("frame-501.png")
        # After OK the page plays again from the start.
        self.press_enter()
        self.check_box(f"Impossible d'ouvrir le fichier {MODEL_VIEW}.")


class UnseenPicturesOnTheServer(SiteTest):
    pictures = unseen_pictures(17)

    def test_pictures_beside_the_page_are_played(self):
        self.render([360, 700])
        self.page.open(self.server.url + "?fps=original")
        self.play_with_enter()
        self.assertEqual(self.frame_shown(), 700)
        self.assert_shows("frame-700.png")


class OwnPictures(SiteTest):
    def test_a_picture_of_ones_own_then_a_broken_one_then_the_default(self):
        mine = os.path.join(self.folder, "mine")
        os.mkdir(mine)
        own = unseen_pictures(29)[MODEL_VIEW]
        for name, data in ((MODEL_VIEW, own), ("holiday.bmp", own), ("broken.bmp", b"GIF89a, not a bitmap")):
            with open(os.path.join(mine, name), "wb") as f:
                f.write(data)
        shutil.copy(os.path.join(self.site, STATUE), mine)
        self.render([700], mine, "own-700.png")
        self.render([700], None, "default-700.png")
        self.page.open(self.server.url + "?fps=original")
        row = f'document.querySelector(\'[data-name="{MODEL_VIEW}"]\')'
        chooser = self.page.send("Runtime.evaluate", {"expression": f"{row}.querySelector('input[type=file]')"})["result"]["objectId"]

        def choose(name):
            self.page.send("DOM.setFileInputFiles", {"files": [os.path.join(mine, name)], "objectId": chooser})
            self.page.wait_for(f"{row}.querySelector('.which').textContent.includes({name!r})", what=f"{name} to be taken")

        def play():
            self.page.evaluate("document.getElementById('play').focus()")
            self.play_with_enter()

        choose("holiday.bmp")
        play()
        self.assertEqual(self.frame_shown(), 700)
        self.assert_shows("own-700.png")

        choose("broken.bmp")
        play()
        self.page.wait_for("document.getElementById('box').open", what="the message box")
        self.assertEqual(self.box()["text"], "Image bitmap incorrecte.")
        self.press_enter()
        self.page.wait_for("!document.getElementById('box').open", what="the box to close")

        self.page.evaluate(f"{row}.querySelector('.default').click()")
        self.assertEqual(self.page.evaluate(f"{row}.querySelector('.which').textContent"), "the default")
        play()
        self.assert_shows("default-700.png")

        # A file dropped on the row replaces that picture as the chooser does.
        x, y = self.page.evaluate(f"(() => {{ const r = {row}.getBoundingClientRect(); return [r.left + 40, r.top + 10]; }})()")
        data = {"items": [], "files": [os.path.join(mine, "holiday.bmp")], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.page.send("Input.dispatchDragEvent", {"type": kind, "x": x, "y": y, "data": data})
        self.page.wait_for(f"{row}.querySelector('.which').textContent.includes('holiday.bmp')", what="the dropped file to be taken")
        play()
        self.assert_shows("own-700.png")


class Offline(SiteTest):
    def test_plays_with_no_network_after_the_first_visit(self):
        self.render([700])
        self.page.open(self.server.url + "?fps=original")
        self.page.wait_for("navigator.serviceWorker.controller !== null", 30, "the service worker to take the page")
        self.server.stop()
        self.page.open(self.server.url + "?fps=original")
        self.play_with_enter()
        self.assertEqual(self.frame_shown(), 700)
        self.assertFalse(self.box()["open"])
        self.assert_shows("frame-700.png")


class Screens(SiteTest):
    # name, CSS pixels, device pixels per CSS pixel, a phone with touch, and the device pixels
    # per pixel of the client area: whole where one fits, else less (None).
    SCREENS = [
        ("a 1024x600 laptop", 1024, 600, 1, False, None),
        ("a 390x844 phone", 390, 844, 3, True, 1),
        ("1280x800 at ratio 2", 1280, 800, 2, False, 2),
        ("a 2200x1600 screen", 2200, 1600, 1, False, 2),
    ]

    def test_each_screen_shows_the_whole_drawing_at_whole_device_pixels_and_plays_on_a_click_or_tap(self):
        self.render([700])
        for name, width, height, ratio, phone, blocks in self.SCREENS:
            with self.subTest(name):
                self.page.set_scale(ratio, width, height, mobile=phone)
                self.page.open(self.server.url + "?fps=original")
                shown = self.page.evaluate("""(() => {
                  const c = document.getElementById('client').getBoundingClientRect();
                  const play = document.getElementById('play');
                  const sizes = [...document.querySelectorAll('#extras p, #extras label, #extras button, #extras select')]
                    .map((e) => parseFloat(getComputedStyle(e).fontSize));
                  const targets = [...document.querySelectorAll('#extras button:not([hidden]), #extras select, .choose')]
                    .map((e) => e.getBoundingClientRect().height);
                  return { client: [c.left, c.top, c.right, c.bottom], view: [innerWidth, innerHeight],
                           wide: document.documentElement.scrollWidth, text: Math.min(...sizes), targets: Math.min(...targets),
                           play: [play.offsetLeft, play.offsetTop, play.offsetWidth, play.offsetHeight] };
                })()""")
                left, top, right, bottom = shown["client"]
                self.assertTrue(left >= 0 and top >= 0 and right <= shown["view"][0] and bottom <= shown["view"][1],
                                f"the drawing {shown['client']} is not all in the viewport {shown['view']}")
                pixels = self.device_pixels()
                if blocks is None:
                    # As large as fits: as wide as the viewport or as tall as the room left.
                    self.assertLess(pixels, 1)
                    self.assertGreater(pixels, 0.7)
                else:
                    self.assertEqual(pixels, blocks)
                self.assertEqual(shown["play"], [16, 16, 89, 33])
                # The page's own text readable and its controls big enough to tap, with no
                # sideways scrolling.
                self.assertGreaterEqual(shown["text"], 14)
                self.assertGreaterEqual(shown["targets"], 44)
                self.assertLessEqual(shown["wide"], shown["view"][0])

                before = self.page.evaluate("performance.getEntriesByName('varnholm-run').length")
                x, y, w, h = self.play_rect()
                (self.page.tap if phone else self.page.click)(x + w / 2, y + h / 2)
                self.page.wait_for(f"performance.getEntriesByName('varnholm-run').length > {before}", 120, "the run to end")
                self.assertEqual(self.frame_shown(), 700)
                if blocks is None:
                    # Shown smaller than drawn, smoothed: what the page draws is the frame.
                    drawn = self.page.evaluate("document.getElementById('screen').toDataURL('image/png').split(',')[1]")
                    result = self.differ((drawn, None), self.reference("frame-700.png"))
                    self.assertEqual(result["differ"], 0, f"the drawing unlike frame 700, first {result['first']}")
                else:
                    self.assert_shows("frame-700.png")


class OpenedAsAFile(SiteTest):
    def test_opened_as_a_file_it_plays(self):
        self.render([700])
        self.page.open(f"file://{self.site}/index.html?fps=original")
        self.play_with_enter()
        self.assertEqual(self.frame_shown(), 700)
        self.assert_shows("frame-700.png")

    def test_without_its_bundle_it_says_in_the_client_area_how_to_serve_it_and_offers_nothing_else(self):
        os.remove(os.path.join(self.site, "file-bundle.js"))
        self.page.go(f"file://{self.site}/index.html")
        # Just navigated: the page may not have its notice yet.
        self.page.wait_for("document.getElementById('notice')?.classList.contains('failed')", what="the notice")
        self.assert_told_in_the_client_area("python3 -m http.server -d FOLDER")


class StartFailures(SiteTest):
    def test_a_program_that_cannot_load_is_told_in_the_client_area(self):
        os.remove(os.path.join(self.site, "varnholm.wasm"))
        self.page.go(self.server.url)
        # Just navigated: the page may not have its notice yet.
        self.page.wait_for("document.getElementById('notice')?.classList.contains('failed')", what="the notice")
        self.assert_told_in_the_client_area("The fly-in could not start")


class Accessibility(SiteTest):
    def test_each_control_has_a_name_of_its_own(self):
        self.page.open(self.server.url)
        self.page.send("Accessibility.enable")
        nodes = self.page.send("Accessibility.getFullAXTree")["nodes"]
        names = sorted(n["name"]["value"] for n in nodes
                       if not n.get("ignored") and n.get("role", {}).get("value") == "button" and n.get("name", {}).get("value"))
        self.assertEqual(names, sorted(["Play", "Full screen",
                                        "Choose a file for the statue picture", "Use the default statue picture",
                                        "Choose a file for the model view picture", "Use the default model view picture"]))

    def test_borders_have_a_contrast_of_3_to_1_at_least(self):
        self.page.open(self.server.url)
        pairs = self.page.evaluate("""(() => {
          const colour = (text) => text.match(/[0-9.]+/g).slice(0, 3).map(Number);
          const light = (rgb) => {
            const [r, g, b] = rgb.map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
            return 0.2126 * r + 0.7152 * g + 0.0722 * b;
          };
          const contrast = (a, b) => (Math.max(light(a), light(b)) + 0.05) / (Math.min(light(a), light(b)) + 0.05);
          const page = colour(getComputedStyle(document.body).backgroundColor);
          return [...document.querySelectorAll('.picture, #extras button, #extras select, .choose')].map((e) =>
            [e.className || e.id || e.tagName, contrast(colour(getComputedStyle(e).borderTopColor), page)]);
        })()""")
        self.assertTrue(pairs)
        for what, ratio in pairs:
            self.assertGreaterEqual(ratio, 3, what)


if __name__ == "__main__":
    SITE = os.path.abspath(sys.argv.pop(1))
    reason = missing()
    if reason:
        print(f"skipped: {reason}")
        sys.exit(77)  # ctest's skip
    unittest.main(verbosity=2)
