"""The page in the other engines, from Debian's packages: Firefox ESR over WebDriver BiDi and
WebKitGTK's MiniBrowser through WebKitWebDriver. Each must lay the window out as Chromium and
the desktop do, whatever fonts it has, and show the renderer's frames.

    engine_tests.py SITE_DIR firefox|webkit [unittest arguments]

VARNHOLM_RENDER names the renderer; VARNHOLM_FIREFOX and VARNHOLM_MINIBROWSER the browsers."""

import os
import sys
import unittest

import page_tests
from page_tests import SiteTest

ENGINE = None
browser = None


def missing():
    """Why the tests cannot run here, or None."""
    if page_tests.NO_CLIENT:
        return page_tests.NO_CLIENT
    if not os.access(page_tests.RENDER, os.X_OK):
        return f"no varnholm-render at {page_tests.RENDER!r} to compare with: build the default preset first"
    if ENGINE == "firefox":
        from bidi import find_firefox
        if find_firefox() is None:
            return "no firefox-esr on PATH (apt-get install firefox-esr) and no VARNHOLM_FIREFOX"
    else:
        from webdriver import find_webkit
        tools = find_webkit()
        if isinstance(tools, str):
            return tools
    return None


def setUpModule():
    global browser
    if ENGINE == "firefox":
        import bidi
        browser = bidi.Browser(bidi.find_firefox())
    else:
        import webdriver
        browser = webdriver.Browser(webdriver.find_webkit())


def tearDownModule():
    if browser:
        browser.close()


class EngineTest(SiteTest):
    def new_page(self):
        return browser.new_page()


class PlayAndEnter(EngineTest):
    def test_play_where_the_desktop_has_it_and_enter_plays_to_the_last_frame(self):
        self.render([700])
        self.page.open(self.server.url + "?fps=original")
        state = self.page.evaluate("""(() => {
          const play = document.getElementById('play');
          return { play: [play.offsetLeft, play.offsetTop, play.offsetWidth, play.offsetHeight],
                   focus: document.activeElement.id };
        })()""")
        self.assertEqual(state, {"play": [16, 16, 89, 33], "focus": "play"})
        self.assertEqual(self.device_pixels(), 1)
        self.play_with_enter()
        self.assertEqual(self.frame_shown(), 700)
        self.assert_shows("frame-700.png")


class StatueMissing(EngineTest, page_tests.StatueMissing):
    """Chromium's test of the box for a missing picture, in this engine."""


if __name__ == "__main__":
    page_tests.SITE = os.path.abspath(sys.argv.pop(1))
    ENGINE = sys.argv.pop(1)
    if ENGINE not in ("firefox", "webkit"):
        sys.exit(f"engine_tests.py: no engine {ENGINE}; firefox or webkit")
    reason = missing()
    if reason:
        print(f"skipped: {reason}")
        sys.exit(77)  # ctest's skip
    unittest.main(verbosity=2)
