"""What the three browser drivers share: their error, the wait for a condition in the page,
and the end of a browser's process."""

import shutil
import subprocess
import time


class BrowserError(RuntimeError):
    pass


class Polling:
    """wait_for() over the page's own evaluate(expression)."""

    def wait_for(self, condition, timeout=60, what=None):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.evaluate(f"Boolean({condition})"):
                return
            time.sleep(0.02)
        raise BrowserError(f"waited {timeout} s for {what or condition}")


def end_process(process, timeout=10):
    """Waits for a process asked to end, killing it if it does not in time."""
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def close_over_socket(browser, command, profile, timeout=10):
    """Ends a browser driven over a websocket: asks it to close, then ends its process and
    removes its profile."""
    import websocket  # here, so that the WebDriver driver, which needs none, loads without it

    if getattr(browser, "socket", None):
        try:
            browser.send(command, timeout=10)
        except (BrowserError, OSError, websocket.WebSocketException):
            pass
        browser.socket.close()
    end_process(browser.process, timeout)
    shutil.rmtree(profile, ignore_errors=True)
