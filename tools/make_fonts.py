#!/usr/bin/env python3
"""Makes the nine embedded typefaces in resources/fonts/ from the Archivo
variable font (SIL Open Font License 1.1; its copyright notice declares no
Reserved Font Name, so the renamed families may keep the word "Archivo").

Run by hand when the faces change; the build uses the committed files and needs
no network. Needs Debian's python3-fonttools and python3-brotli:

    npm pack @fontsource-variable/archivo && tar xzf fontsource-variable-archivo-*.tgz
    /usr/bin/python3 tools/make_fonts.py package/files/archivo-latin-standard-normal.woff2

Each face is a static instance (wght, wdth) with a family name of its own, the
style Regular and the weight and width classes written into OS/2.
"""
import os
import sys

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

# file word, family name, weight class, width class
FACES = [
    ("SKCaption", "Archivo SKCaption", 540, 6),
    ("SKLegend", "Archivo SKLegend", 620, 6),
    ("SKName", "Archivo SKName", 660, 5),
    ("SKRead", "Archivo SKRead", 520, 5),
    ("SKTitle", "Archivo SKTitle", 600, 7),
    ("SKTrack", "Archivo SKTrack", 560, 5),
    ("SKUnit", "Archivo SKUnit", 480, 5),
    ("SKValue", "Archivo SKValue", 560, 5),
    ("Chrome", "Archivo SemiBold", 680, 6),
]

# OS/2 width class to the percentage of the font's wdth axis.
WIDTH_PERCENT = {5: 100.0, 6: 112.5, 7: 125.0}


def rename(font, family):
    name = font["name"]
    keep = (0, 5, 13, 14)
    copyright_and_licence = {n.nameID: n.toUnicode() for n in name.names if n.nameID in keep}
    name.names = []
    postscript = family.replace(" ", "") + "-Regular"
    entries = dict(copyright_and_licence)
    entries.update({1: family, 2: "Regular", 3: "2.001;SNWK;" + postscript,
                    4: family + " Regular", 6: postscript})
    for name_id, text in sorted(entries.items()):
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)


def make_face(source, out_dir, word, family, weight, width):
    font = TTFont(source)
    font.flavor = None
    instance = instancer.instantiateVariableFont(
        font, {"wght": float(weight), "wdth": WIDTH_PERCENT[width]})
    for tag in ("STAT",):
        if tag in instance:
            del instance[tag]
    rename(instance, family)
    os2 = instance["OS/2"]
    os2.usWeightClass = weight
    os2.usWidthClass = width
    # Regular style bit only: each face is the sole member of its family.
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | 0b1000000
    instance["head"].macStyle = 0
    path = os.path.join(out_dir, "Archivo-%s.ttf" % word)
    instance.save(path)
    return path


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    source = sys.argv[1]
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "fonts")
    os.makedirs(out_dir, exist_ok=True)
    for face in FACES:
        print(make_face(source, out_dir, *face))


if __name__ == "__main__":
    main()
