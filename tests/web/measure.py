"""Size and speed of the web page, against its budgets; a measurement, not a test.

    measure.py SITE_DIR [NATIVE_BENCH]

Prints what everything the page downloads weighs compressed (gzip -9, as a server would send
it), how long after navigation from a local server Play is ready, and how long a run at the
original pace takes in a headless browser, beside the native run's time from NATIVE_BENCH
(the default build's bench/varnholm_bench: the whole run plus 701 frame pauses)."""

import gzip
import json
import os
import statistics
import subprocess
import sys

from devtools import Browser, Server, find_chromium

BUDGET_BYTES = 250 * 1024
BUDGET_READY_MS = 300
BUDGET_RUN_RATIO = 2.0
# What a visit fetches: the page and what its service worker keeps.
DOWNLOADED = ["index.html", "page.css", "page.js", "varnholm.js", "varnholm.wasm", "dejavu-sans.woff2",
              "service-worker.js", "manifest.webmanifest", "varnholm.svg", "varnholm-48.png", "varnholm-256.png",
              "VHstatueliberte3.bmp", "vuetresbeaumodele2.bmp"]
# Fetched by the browser only when a person installs the page.
ON_INSTALL = ["varnholm-192.png", "varnholm-512.png", "varnholm-maskable-512.png"]


def verdict(ok):
    return "within budget" if ok else "OVER BUDGET"


def native_run_ms(bench):
    out = subprocess.run([bench, "--benchmark_filter=^BM_(whole_run|frame_pause)$", "--benchmark_format=json",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, check=True).stdout
    medians = {b["run_name"]: b for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"}
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    ms = {name: b["real_time"] * scale[b["time_unit"]] for name, b in medians.items()}
    return ms["BM_whole_run"] + 701 * ms["BM_frame_pause"]


def main():
    site = sys.argv[1]
    bench = sys.argv[2] if len(sys.argv) > 2 else None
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
    try:
        ready, runs = [], []
        for _ in range(5):
            page = browser.new_page()
            page.open(server.url + "?fps=original")
            ready.append(page.evaluate("performance.getEntriesByName('varnholm-ready')[0].startTime"))
            page.evaluate("document.getElementById('play').click()")
            page.wait_for("performance.getEntriesByName('varnholm-run').length > 0", 120, "the run to end")
            runs.append(page.evaluate("performance.getEntriesByName('varnholm-run')[0].duration"))
            page.close()
    finally:
        browser.close()
        server.stop()
    ready_ms = statistics.median(ready)
    run_ms = statistics.median(runs)
    print(f"ready for Play: {ready_ms:.0f} ms after navigation (median of 5), budget {BUDGET_READY_MS} ms: "
          f"{verdict(ready_ms <= BUDGET_READY_MS)}")
    failed |= ready_ms > BUDGET_READY_MS
    print(f"a run at the original pace in the page: {run_ms:.0f} ms (median of 5)")
    if bench:
        native = native_run_ms(bench)
        ratio = run_ms / native
        print(f"the native run with its pauses: {native:.0f} ms; the page's is {ratio:.2f}x, budget "
              f"{BUDGET_RUN_RATIO}x: {verdict(ratio <= BUDGET_RUN_RATIO)}")
        failed |= ratio > BUDGET_RUN_RATIO
    return 1 if failed else 0


if __name__ == "__main__":
    if find_chromium() is None:
        sys.exit("measure.py: no chromium (apt-get install chromium)")
    sys.exit(main())
