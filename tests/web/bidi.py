"""A headless Firefox ESR driven over its WebDriver BiDi protocol, with a page API like
devtools.py's for the tests that run in every engine."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time

import websocket

from browser import BrowserError, Polling, close_over_socket

# No connection leaves the machine: every address but the loopback goes to a proxy nobody
# listens on (Firefox never sends 127.0.0.1 to a proxy), and the background services that
# would try are off.
PREFERENCES = {
    "network.proxy.type": 1,
    "network.proxy.http": "127.0.0.1",
    "network.proxy.http_port": 9,
    "network.proxy.ssl": "127.0.0.1",
    "network.proxy.ssl_port": 9,
    "network.proxy.socks": "127.0.0.1",
    "network.proxy.socks_port": 9,
    "network.proxy.no_proxies_on": "",
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "app.update.disabledForTesting": True,
    "browser.safebrowsing.update.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.enabled": False,
    "services.settings.server": "http://127.0.0.1:9/",
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
}


def find_firefox():
    """Debian's firefox-esr, or the one named by VARNHOLM_FIREFOX; None when there is none."""
    named = os.environ.get("VARNHOLM_FIREFOX")
    if named:
        return named if os.access(named, os.X_OK) else None
    return shutil.which("firefox-esr")


def value(remote):
    """A BiDi remote value as Python's."""
    kind = remote.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "number", "boolean"):
        return remote["value"]
    if kind == "array":
        return [value(v) for v in remote["value"]]
    if kind == "object":
        return {k: value(v) for k, v in remote["value"]}
    raise BrowserError(f"a value of kind {kind} from the page")


class Browser:
    """One headless Firefox with a fresh profile and one BiDi session; pages are tabs."""

    def __init__(self, executable):
        self.profile = tempfile.mkdtemp(prefix="varnholm-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w", encoding="utf-8") as f:
            for name, setting in PREFERENCES.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(setting)});\n")
        # Its output goes to a file, which it may fill as it likes, and says where to connect.
        self.log = os.path.join(self.profile, "firefox.log")
        with open(self.log, "w", encoding="utf-8") as log:
            self.process = subprocess.Popen(
                [executable, "--headless", "--no-remote", "--remote-debugging-port", "0", "--profile", self.profile],
                stdout=log, stderr=subprocess.STDOUT)
        url = None
        deadline = time.monotonic() + 60
        while url is None and time.monotonic() < deadline and self.process.poll() is None:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                match = re.search(r"WebDriver BiDi listening on (ws://\S+)", log.read())
            if match:
                url = match.group(1)
            else:
                time.sleep(0.1)
        if url is None:
            self.close()
            raise BrowserError("firefox did not open its WebDriver BiDi port")
        # Firefox refuses a connection that names an origin, as a web page's would.
        self.socket = websocket.create_connection(url + "/session", timeout=60, suppress_origin=True)
        self.next_id = 0
        self.send("session.new", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": False}}})

    def send(self, method, params=None, timeout=60):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params or {}}))
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise BrowserError(f"{method}: no answer from firefox in time")
            self.socket.settimeout(remaining)
            try:
                reply = json.loads(self.socket.recv())
            except websocket.WebSocketTimeoutException as error:
                raise BrowserError(f"{method}: no answer from firefox in time") from error
            if reply.get("id") == self.next_id:
                if reply.get("type") == "error":
                    raise BrowserError(f"{method}: {reply.get('error')}: {reply.get('message')}")
                return reply.get("result", {})

    def new_page(self):
        context = self.send("browsingContext.create", {"type": "tab"})["context"]
        return Page(self, context)

    def close(self):
        close_over_socket(self, "browser.close", self.profile, timeout=20)


class Page(Polling):
    def __init__(self, browser, context):
        self.browser = browser
        self.context = context
        self.set_viewport(1100, 1000)

    def send(self, method, params, timeout=60):
        return self.browser.send(method, {"context": self.context, **params}, timeout)

    def set_viewport(self, width, height, ratio=1):
        self.send("browsingContext.setViewport", {"viewport": {"width": width, "height": height}, "devicePixelRatio": ratio})

    def open(self, url):
        self.send("browsingContext.navigate", {"url": url, "wait": "complete"})
        self.wait_for("document.body && document.body.dataset.ready === 'true'", what="the page to be ready")

    def evaluate(self, expression, timeout=60):
        result = self.browser.send("script.evaluate", {
            "expression": expression, "target": {"context": self.context}, "awaitPromise": True,
            "resultOwnership": "none"}, timeout)
        if result.get("type") == "exception":
            details = result.get("exceptionDetails", {})
            raise BrowserError(f"in the page: {details.get('text')}")
        return value(result["result"])

    def press_enter(self):
        self.send("input.performActions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": "\uE007"}, {"type": "keyUp", "value": "\uE007"}]}]})

    def click(self, x, y):
        self.send("input.performActions", {"actions": [{"type": "pointer", "id": "mouse",
            "parameters": {"pointerType": "mouse"}, "actions": [
                {"type": "pointerMove", "x": int(x), "y": int(y)},
                {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}]})

    def screenshot_of(self, selector):
        """The element as shown, in device pixels: base64 PNG, and None for where in it."""
        left, top, width, height = self.evaluate(f"""(() => {{
          const r = document.querySelector({selector!r}).getBoundingClientRect();
          return [r.left, r.top, r.width, r.height];
        }})()""")
        return self.send("browsingContext.captureScreenshot", {
            "origin": "viewport", "clip": {"type": "box", "x": left, "y": top, "width": width, "height": height}})["data"], None

    def close(self):
        self.browser.send("browsingContext.close", {"context": self.context})
