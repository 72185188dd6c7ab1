"""A headless Chromium driven over the DevTools protocol, and a static server for the site."""

import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import websocket

from browser import BrowserError, Polling, close_over_socket


def find_chromium():
    """Debian's chromium, or the one named by VARNHOLM_CHROMIUM; None when there is none."""
    named = os.environ.get("VARNHOLM_CHROMIUM")
    if named:
        return named if os.access(named, os.X_OK) else None
    return shutil.which("chromium")


class Server:
    """`python3 -m http.server` on 127.0.0.1, on a port of its own, serving `folder`."""

    def __init__(self, folder):
        self.folder = folder
        self.process = subprocess.Popen(
            [sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        match = re.search(r"port (\d+)", line)
        if not match:
            self.stop()
            raise BrowserError(f"the web server did not start: {line!r}")
        self.url = f"http://127.0.0.1:{match.group(1)}/"

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.process.stdout.close()


class Browser:
    """One headless Chromium with a fresh profile; pages are tabs attached in flat mode."""

    def __init__(self, executable):
        self.profile = tempfile.mkdtemp(prefix="varnholm-chromium-")
        args = [executable, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--remote-debugging-port=0", f"--user-data-dir={self.profile}", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        url = None
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            line = self.process.stderr.readline()
            if not line:
                break
            match = re.search(r"DevTools listening on (ws://\S+)", line)
            if match:
                url = match.group(1)
                break
        if url is None:
            self.close()
            raise BrowserError("chromium did not open its DevTools port")
        self.socket = websocket.create_connection(url, timeout=60)
        self.next_id = 0
        self.events = []

    def send(self, method, params=None, session=None, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        deadline = time.monotonic() + timeout
        while True:
            reply = self._receive(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise BrowserError(f"{method}: {reply['error'].get('message')}")
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def _receive(self, deadline):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise BrowserError("no answer from chromium in time")
        self.socket.settimeout(remaining)
        try:
            return json.loads(self.socket.recv())
        except websocket.WebSocketTimeoutException as error:
            raise BrowserError("no answer from chromium in time") from error

    def new_page(self):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, target, session)

    def close(self):
        close_over_socket(self, "Browser.close", self.profile)
        self.process.stderr.close()


class Page(Polling):
    def __init__(self, browser, target, session):
        self.browser = browser
        self.target = target
        self.session = session
        self.send("Page.enable")
        self.send("Runtime.enable")
        self.set_scale(1)

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, self.session, timeout)

    def set_scale(self, scale, width=1100, height=1000, mobile=False):
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": mobile, "maxTouchPoints": 5 if mobile else 1})

    def before_scripts(self, source):
        """Runs `source` in every document of this page before the page's own scripts."""
        self.send("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    def go(self, url):
        """Navigates to `url` and waits for nothing more."""
        navigated = self.send("Page.navigate", {"url": url})
        if navigated.get("errorText"):
            raise BrowserError(f"cannot open {url}: {navigated['errorText']}")

    def open(self, url):
        self.go(url)
        self.wait_for("document.body && document.body.dataset.ready === 'true'", what="the page to be ready")

    def evaluate(self, expression, timeout=60):
        result = self.send("Runtime.evaluate",
                           {"expression": expression, "awaitPromise": True, "returnByValue": True},
                           timeout=timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise BrowserError(f"in the page: {text}")
        return result["result"].get("value")

    def key(self, key, code, key_code, text=None):
        for kind in ("keyDown", "keyUp"):
            params = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": key_code}
            if text and kind == "keyDown":
                params["text"] = text
            self.send("Input.dispatchKeyEvent", params)

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent",
                      {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def press_enter(self):
        self.key("Enter", "Enter", 13, "\r")

    def tap(self, x, y):
        self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def screenshot_of(self, selector):
        """The element as shown, in device pixels: base64 PNG, and None for where in it."""
        left, top, width, height = self.evaluate(f"""(() => {{
          const r = document.querySelector({selector!r}).getBoundingClientRect();
          return [r.left + scrollX, r.top + scrollY, r.width, r.height];
        }})()""")
        return self.send("Page.captureScreenshot", {
            "format": "png",
            "clip": {"x": left, "y": top, "width": width, "height": height, "scale": 1},
        })["data"], None

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})
