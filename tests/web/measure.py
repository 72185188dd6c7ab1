"""Size and speed of the web page, against its budgets; a measurement, not a test.

    measure.py SITE_DIR [NATIVE_BENCH] [--rounds N]

Prints what everything the page downloads weighs compressed (gzip -9, as a server would send
it), how long after navigation from a local server Play is ready, and how long a run at the
original pace takes in a headless Chromium: from the drawing marked busy to marked done, and
from the Enter that starts it to that end. With NATIVE_BENCH (the default build's
bench/varnholm_bench) each round also times the native run with its pauses (BM_whole_run plus
701 times BM_frame_pause) right after the page's, so that both see the same load, and the
page's time is given as a ratio to it: the median and range over the rounds (9 by default).

The machine's load moves both: pin the whole measurement to quiet cores, e.g.
`taskset -c 12-14 measure.py ...`, which the browser and the benchmark inherit."""

import gzip
import json
import os
import statistics
import subprocess
import sys

from devtools import Browser, Server, find_chromium

BUDGET_BYTES = 250 * 1024
BUDGET_READY_MS = 300
BUDGET_RUN_RATIO = 1.3
# What a visit fetches: the page and what its service worker keeps.
DOWNLOADED = ["index.html", "page.css", "page.js", "varnholm.js", "varnholm.wasm", "dejavu-sans.woff2",
              "service-worker.js", "manifest.webmanifest", "varnholm.svg", "varnholm-48.png", "varnholm-256.png",
              "VHstatueliberte3.bmp", "vuetresbeaumodele2.bmp"]
# Fetched by the browser only when a person installs the page.
ON_INSTALL = ["varnholm-192.png", "varnholm-512.png", "varnholm-maskable-512.png"]
PAUSES = 701


def verdict(ok):
    return "within budget" if ok else "OVER BUDGET"


def native_run_ms(bench):
    """The native run with its pauses, in ms: one timing of each benchmark."""
    out = subprocess.run([bench, "--benchmark_filter=^BM_(whole_run|frame_pause)$", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    ms = {b["name"]: b["real_time"] * scale[b["time_unit"]] for b in json.loads(out)["benchmarks"]}
    return ms["BM_whole_run"] + PAUSES * ms["BM_frame_pause"]


def page_run(browser, url):
    """One visit: Play ready after navigation, the run's busy time and the time from Enter to
    its end, in ms."""
    page = browser.new_page()
    try:
        page.open(url + "?fps=original")
        ready = page.evaluate("performance.getEntriesByName('varnholm-ready')[0].startTime")
        # The key's own time stamp: when the browser took the press.
        page.evaluate("addEventListener('keydown', (e) => { window.enterAt = e.timeStamp; }, { capture: true, once: true })")
        page.press_enter()
        page.wait_for("performance.getEntriesByName('varnholm-run').length > 0", 120, "the run to end")
        busy, end, enter = page.evaluate("""(() => {
          const run = performance.getEntriesByName('varnholm-run')[0];
          return [run.duration, run.startTime + run.duration, window.enterAt];
        })()""")
        return ready, busy, end - enter
    finally:
        page.close()


def spread(values, unit="", digits=0):
    return (f"{statistics.median(values):.{digits}f}{unit} (range {min(values):.{digits}f}-"
            f"{max(values):.{digits}f}{unit})")


def main():
    args = sys.argv[1:]
    rounds = 9
    if "--rounds" in args:
        at = args.index("--rounds")
        rounds = int(args[at + 1])
        del args[at:at + 2]
    site = args[0]
    bench = args[1] if len(args) > 1 else None
    failed = False

    total = 0
    for name in DOWNLOADED:
        with open(os.path.join(site, name), "rb") as f:
            size = len(gzip.compress(f.read(), 9))
        total += size
        print(f"  {name:28} {size / 1024:8.1f} KB compressed")
    print(f"downloads: {total / 1024:.1f} KB compressed, budget {BUDGET_BYTES / 1024:.0f} KB: {verdict(total <= BUDGET_BYTES)}")
    installed = sum(len(gzip.compress(open(os.path.join(site, name), "rb").read(), 9)) for name in ON_INSTALL)
    print(f"  and {installed / 1024:.1f} KB more of icons when the page is installed ({', '.join(ON_INSTALL)})")
    failed |= total > BUDGET_BYTES

    server = Server(site)
    browser = Browser(find_chromium())
    ready, busy, from_enter, native = [], [], [], []
    try:
        # A first visit compiles the program and fills the browser's caches: not counted.
        page_run(browser, server.url)
        for _ in range(rounds):
            r, b, e = page_run(browser, server.url)
            ready.append(r)
            busy.append(b)
            from_enter.append(e)
            if bench:
                native.append(native_run_ms(bench))
    finally:
        browser.close()
        server.stop()
    ready_ms = statistics.median(ready)
    print(f"ready for Play: {spread(ready, ' ms')} after navigation, median of {rounds}, budget {BUDGET_READY_MS} ms: "
          f"{verdict(ready_ms <= BUDGET_READY_MS)}")
    failed |= ready_ms > BUDGET_READY_MS
    print(f"a run at the original pace in the page, marked busy: {spread(busy, ' ms')}; from Enter: {spread(from_enter, ' ms')}")
    if bench:
        ratios = [b / n for b, n in zip(busy, native)]
        ratio = statistics.median(ratios)
        print(f"the native run with its pauses, after each: {spread(native, ' ms')}")
        print(f"the page's run to the native one, round by round: {spread(ratios, 'x', 2)}; from Enter "
              f"{spread([e / n for e, n in zip(from_enter, native)], 'x', 2)}; budget {BUDGET_RUN_RATIO}x: "
              f"{verdict(ratio <= BUDGET_RUN_RATIO)}")
        failed |= ratio > BUDGET_RUN_RATIO
    return 1 if failed else 0


if __name__ == "__main__":
    if find_chromium() is None:
        sys.exit("measure.py: no chromium (apt-get install chromium)")
    sys.exit(main())
