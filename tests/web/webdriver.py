"""WebKitGTK's MiniBrowser driven by WebKitWebDriver (W3C WebDriver over HTTP) under an Xvfb
of its own, with a page API like devtools.py's for the tests that run in every engine."""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

from browser import BrowserError, Polling, end_process

# Where Debian's libwebkit2gtk-4.1-0 puts it, on Debian 12 and 13.
MINIBROWSER_PLACES = ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
                      "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser"]
ENTER = "\uE007"


def find_webkit():
    """(WebKitWebDriver, MiniBrowser, Xvfb), or the first of them that is missing as a str."""
    driver = shutil.which("WebKitWebDriver")
    if driver is None:
        return "no WebKitWebDriver (apt-get install webkit2gtk-driver)"
    named = os.environ.get("VARNHOLM_MINIBROWSER")
    minibrowser = named if named else next((p for p in MINIBROWSER_PLACES if os.access(p, os.X_OK)), None)
    if minibrowser is None or not os.access(minibrowser, os.X_OK):
        return "no MiniBrowser (apt-get install webkit2gtk-driver brings libwebkit2gtk-4.1-0 with it)"
    xvfb = shutil.which("Xvfb")
    if xvfb is None:
        return "no Xvfb for MiniBrowser's window (apt-get install xvfb)"
    return driver, minibrowser, xvfb


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Browser:
    """Xvfb and WebKitWebDriver; each page is a session of its own, a MiniBrowser window."""

    def __init__(self, tools):
        driver, self.minibrowser, xvfb = tools
        self.folder = tempfile.mkdtemp(prefix="varnholm-webkit-")
        self.processes = []
        # Xvfb picks a free display and writes its number once it accepts clients.
        read, write = os.pipe()
        self.xvfb = subprocess.Popen([xvfb, "-displayfd", str(write), "-screen", "0", "1600x1400x24", "-nolisten", "tcp"],
                                     pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            display = numbers.readline().strip()
        if not display:
            self.close()
            raise BrowserError("Xvfb did not start")
        self.port = free_port()
        environment = dict(os.environ, DISPLAY=f":{display}", HOME=self.folder, XDG_RUNTIME_DIR=self.folder,
                           XDG_CACHE_HOME=os.path.join(self.folder, "cache"), XDG_DATA_HOME=os.path.join(self.folder, "data"))
        environment.pop("WAYLAND_DISPLAY", None)
        self.log = open(os.path.join(self.folder, "driver.log"), "w", encoding="utf-8")
        self.driver = subprocess.Popen([driver, f"--port={self.port}"], env=environment,
                                       stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 30
        while True:
            try:
                self.call("GET", "/status", timeout=5)
                break
            except (OSError, BrowserError):
                if time.monotonic() > deadline or self.driver.poll() is not None:
                    self.close()
                    raise BrowserError("WebKitWebDriver did not start")
                time.sleep(0.1)

    def call(self, method, path, body=None, timeout=120):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            try:
                said = json.loads(error.read()).get("value", {})
            except ValueError:
                said = {}
            raise BrowserError(f"{method} {path}: {said.get('error', error.code)}: {said.get('message', '')}") from error

    def new_page(self):
        session = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": self.minibrowser, "args": ["--automation"]}}}})
        return Page(self, session["sessionId"])

    def close(self):
        if getattr(self, "driver", None):
            self.driver.terminate()
            end_process(self.driver)
            self.log.close()
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait(timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)


class Page(Polling):
    def __init__(self, browser, session):
        self.browser = browser
        self.session = session
        self.call("POST", "/timeouts", {"script": 120000})
        self.call("POST", "/window/rect", {"x": 0, "y": 0, "width": 1100, "height": 1040})

    def call(self, method, path, body=None, timeout=120):
        return self.browser.call(method, f"/session/{self.session}{path}", body, timeout)

    def open(self, url):
        self.call("POST", "/url", {"url": url})
        self.wait_for("document.body && document.body.dataset.ready === 'true'", what="the page to be ready")

    def evaluate(self, expression, timeout=120):
        said = self.call("POST", "/execute/async", {"args": [], "script": f"""
            const done = arguments[arguments.length - 1];
            Promise.resolve().then(() => ({expression})).then((value) => done({{ value }}),
                (error) => done({{ error: String(error) }}));"""}, timeout)
        if "error" in said:
            raise BrowserError(f"in the page: {said['error']}")
        return said.get("value")

    def press_enter(self):
        self.call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": ENTER}, {"type": "keyUp", "value": ENTER}]}]})

    def click(self, x, y):
        self.call("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse",
            "parameters": {"pointerType": "mouse"}, "actions": [
                {"type": "pointerMove", "x": int(x), "y": int(y)},
                {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}]})

    def screenshot_of(self, selector):
        """The viewport as shown, base64 PNG, and where the element is in it, in device
        pixels. (WebKitGTK's element screenshots leave part of a transformed element black.)"""
        area = self.evaluate(f"""(() => {{
          const r = document.querySelector({selector!r}).getBoundingClientRect(), ratio = devicePixelRatio;
          return [Math.round(r.left * ratio), Math.round(r.top * ratio), Math.round(r.width * ratio), Math.round(r.height * ratio)];
        }})()""")
        return self.call("GET", "/screenshot"), area

    def close(self):
        try:
            self.call("DELETE", "")
        except BrowserError:
            pass
