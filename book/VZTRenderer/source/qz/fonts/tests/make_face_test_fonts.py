#!/usr/bin/python3
"""Writes the small fonts of the face and back-end tests into tests/data/.

face-*.ttf: glyphs .notdef, space, hyphen, A and x (no "0"), TrueType outlines, each with a
private "QUOR" table of one kind (none, version 1, version 2 with FTYP and FLAG 0 or 1, and a
version-2 table whose record count runs past its end). face-cff.otf has CFF outlines and
face-sbix.ttf carries an "sbix" table.
Run: /usr/bin/python3 make_face_test_fonts.py  (needs Debian's python3-fonttools).
"""
import os
import struct

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.DefaultTable import DefaultTable

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "data")
GLYPHS = [".notdef", "space", "hyphen", "A", "x"]
CMAP = {0x20: "space", 0x2D: "hyphen", 0x41: "A", 0x78: "x"}
ADVANCES = {".notdef": 500, "space": 250, "hyphen": 333, "A": 600, "x": 500}


def draw(pen, name):
    if name == "space":
        return
    top = 700 if name == "A" else 500 if name == "x" else 300
    bottom = 250 if name == "hyphen" else 0
    pen.moveTo((50, bottom))
    pen.lineTo((50, top))
    pen.lineTo((ADVANCES[name] - 50, top))
    pen.lineTo((ADVANCES[name] - 50, bottom))
    pen.closePath()


def builder(cff=False):
    fb = FontBuilder(1000, isTTF=not cff)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap(CMAP)
    if cff:
        charstrings = {}
        for name in GLYPHS:
            pen = T2CharStringPen(ADVANCES[name], None)
            draw(pen, name)
            charstrings[name] = pen.getCharString()
        fb.setupCFF("QzFaceCff", {"FullName": "QzFaceCff"}, charstrings, {})
    else:
        glyphs = {}
        for name in GLYPHS:
            pen = TTGlyphPen(None)
            draw(pen, name)
            glyphs[name] = pen.glyph()
        fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (ADVANCES[name], 50) for name in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "QzFace", "styleName": "Regular",
                       "psName": "QzFace-Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                usWeightClass=400, yStrikeoutPosition=300, yStrikeoutSize=60, sCapHeight=700,
                sxHeight=500, version=4)
    fb.setupPost(underlinePosition=-100, underlineThickness=50)
    return fb


def raw_table(tag, data):
    table = DefaultTable(tag)
    table.data = data
    return table


def quor_v2(flag):
    # version, a skipped u16, record count, records (tag, offset), then the FLAG value.
    header = struct.pack(">HHL", 2, 0, 2)
    records = b"FTYP" + struct.pack(">L", 0) + b"FLAG" + struct.pack(">L", 24)
    return header + records + struct.pack(">L", flag)


def save(fb, name, extra=None):
    for tag, data in (extra or {}).items():
        fb.font[tag] = raw_table(tag, data)
    fb.save(os.path.join(OUT, name))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    save(builder(), "face-plain.ttf")
    save(builder(), "face-quor-v1.ttf", {"QUOR": struct.pack(">H", 1)})
    save(builder(), "face-quor-flag0.ttf", {"QUOR": quor_v2(0)})
    save(builder(), "face-quor-flag1.ttf", {"QUOR": quor_v2(1)})
    save(builder(), "face-quor-short.ttf",
         {"QUOR": struct.pack(">HHL", 2, 0, 9) + b"FLAG" + struct.pack(">L", 0)})
    save(builder(cff=True), "face-cff.otf")
    save(builder(), "face-sbix.ttf", {"sbix": struct.pack(">HHL", 1, 1, 0)})
