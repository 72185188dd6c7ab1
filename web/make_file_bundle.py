"""Writes the page's program, font and default pictures into one script, for the page opened
as a file, from which a browser loads scripts but fetches nothing.

    make_file_bundle.py OUT_JS WASM FONT [PICTURE...]"""

import base64
import json
import os
import sys


def encoded(path):
    with open(path, "rb") as f:
        return base64.b64encode(f.read()).decode("ascii")


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    out, wasm, font, *pictures = sys.argv[1:]
    bundle = {"wasm": encoded(wasm), "font": encoded(font),
              "pictures": {os.path.basename(p): encoded(p) for p in pictures}}
    # Whole or not at all: a browser must never load half a bundle left by a failed build.
    with open(out + ".part", "w", encoding="ascii") as f:
        f.write("// Made by web/make_file_bundle.py: what the page opened as a file cannot fetch.\n")
        f.write(f"var VarnholmFileBundle = {json.dumps(bundle)};\n")
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
