"""Makes the page's font from Debian's DejaVu Sans: the characters the program and the page
draw, as WOFF2, with its licence, and the numbers the page measures text by.

    make_font.py DEJAVU_SANS_TTF DEBIAN_COPYRIGHT FONT_OUT LICENCE_OUT UNITS_JS_OUT

The desktop measures a line by the OS/2 table's usWinAscent and usWinDescent and a text by
the sum of its glyphs' advances, each rounded to whole pixels as FreeType hints them; the
page measures by the same numbers, taken from the same file, whatever the browser's own
measurements say."""

import json
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# Printable ASCII and Latin-1 with the French letters and punctuation beyond them: every
# message of the program and every text of the page.
CHARACTERS = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
              + [0x152, 0x153, 0x178, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC])


def licence(copyright_file):
    """The stanza of Debian's copyright file for the fonts themselves (`Files: *`), as text."""
    lines, keep = [], False
    with open(copyright_file, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("Files:"):
                keep = line.split(":", 1)[1].strip() == "*"
                continue
            if keep:
                if line.startswith(" "):
                    line = "" if line.strip() == "." else line[1:]
                lines.append(line.rstrip())
    while lines and not lines[-1]:
        lines.pop()
    if not lines:
        raise SystemExit(f"make_font.py: no licence for the fonts in {copyright_file}")
    return ("The page's font is a subset of DejaVu Sans, as Debian's fonts-dejavu-core ships it.\n\n"
            + "\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 6:
        raise SystemExit(__doc__)
    source, copyright_file, font_out, licence_out, units_out = sys.argv[1:]

    font = TTFont(source)
    cmap = font.getBestCmap()
    missing = [c for c in CHARACTERS if c not in cmap]
    if missing:
        raise SystemExit(f"make_font.py: {source} has no glyph for " + ", ".join(f"U+{c:04X}" for c in missing))
    hmtx = font["hmtx"]
    os2 = font["OS/2"]
    units = {
        "unitsPerEm": font["head"].unitsPerEm,
        "winAscent": os2.usWinAscent,
        "winDescent": os2.usWinDescent,
        "notdef": hmtx[font.getGlyphOrder()[0]][0],
        "advances": {str(c): hmtx[cmap[c]][0] for c in CHARACTERS},
    }

    # Hinted, as the desktop draws it; no layout features: the page places each glyph itself.
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = []
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]  # FontForge's timestamps
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=CHARACTERS)
    subsetter.subset(font)
    subset.save_font(font, font_out, options)

    with open(licence_out, "w", encoding="utf-8") as f:
        f.write(licence(copyright_file))
    with open(units_out, "w", encoding="utf-8") as f:
        f.write("// Made by web/make_font.py from the page's font: what text is measured by.\n")
        f.write(f"var VarnholmFontUnits = {json.dumps(units, separators=(',', ':'))};\n")


if __name__ == "__main__":
    main()
