#!/usr/bin/python3
"""Writes the small test fonts of the font-table tests into tests/data/.

Each font has the glyphs .notdef, A, V, T and o, a family name "QzTest" and, depending on
the file, kern tables in either header layout, a BASE table and a private "QUOR" table.
Run: /usr/bin/python3 make_test_fonts.py  (needs Debian's python3-fonttools).
"""
import os
import struct

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables import otTables as ot
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0, KernTable_format_unkown

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "data")
GLYPHS = [".notdef", "A", "V", "T", "o"]
GLYPH_ID = {name: i for i, name in enumerate(GLYPHS)}


def box_glyph():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 700))
    pen.lineTo((450, 700))
    pen.lineTo((450, 0))
    pen.closePath()
    return pen.glyph()


def base_font(upem=1000):
    fb = FontBuilder(upem, isTTF=True)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap({ord("A"): "A", ord("V"): "V", ord("T"): "T", ord("o"): "o"})
    fb.setupGlyf({name: box_glyph() for name in GLYPHS})
    fb.setupHorizontalMetrics({name: (500, 50) for name in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "QzTest", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                usWeightClass=400)
    fb.setupPost()
    return fb


def format0(pairs, coverage, apple=False):
    sub = KernTable_format_0(apple=apple)
    sub.version = 0
    sub.coverage = coverage
    sub.format = 0
    if apple:
        sub.tupleIndex = 0
    sub.kernTable = dict(pairs)
    return sub


def write_kern_ot():
    fb = base_font()
    kern = newTable("kern")
    kern.version = 0
    kern.kernTables = [
        format0({("A", "V"): -80}, coverage=1),
        format0({("A", "V"): -40, ("T", "o"): -60}, coverage=1 | 8),
    ]
    fb.font["kern"] = kern
    quor = newTable("QUOR")
    quor.data = b"QZ private data"
    fb.font["QUOR"] = quor
    fb.save(os.path.join(OUT, "kern-ot.ttf"))


def write_kern_aat():
    fb = base_font()
    kern = newTable("kern")
    kern.version = 1.0
    # A class-based (format 2) subtable, which the renderer skips, then a pair subtable.
    header = struct.pack(">LHH", 8 + 8, 0x0002, 0)
    fmt2 = KernTable_format_unkown(2)
    fmt2.decompile(header + b"\0" * 8, None)
    kern.kernTables = [fmt2, format0({("A", "V"): -50}, coverage=0, apple=True)]
    fb.font["kern"] = kern
    fb.save(os.path.join(OUT, "kern-aat.ttf"))


def base_values(default_index, coordinates):
    values = ot.BaseValues()
    values.DefaultIndex = default_index
    values.BaseCoord = []
    for c in coordinates:
        coord = ot.BaseCoord()
        coord.Format = 1
        coord.Coordinate = c
        values.BaseCoord.append(coord)
    values.BaseCoordCount = len(values.BaseCoord)
    return values


def axis(tags, scripts):
    a = ot.Axis()
    a.BaseTagList = ot.BaseTagList()
    a.BaseTagList.BaselineTag = tags
    a.BaseTagList.BaseTagCount = len(tags)
    a.BaseScriptList = ot.BaseScriptList()
    a.BaseScriptList.BaseScriptRecord = []
    for tag, values in scripts:
        record = ot.BaseScriptRecord()
        record.BaseScriptTag = tag
        record.BaseScript = ot.BaseScript()
        record.BaseScript.BaseValues = values
        record.BaseScript.DefaultMinMax = None
        record.BaseScript.BaseLangSysRecord = []
        record.BaseScript.BaseLangSysCount = 0
        a.BaseScriptList.BaseScriptRecord.append(record)
    a.BaseScriptList.BaseScriptCount = len(scripts)
    return a


def write_base():
    fb = base_font()
    base = newTable("BASE")
    base.table = ot.BASE()
    base.table.Version = 0x00010000
    base.table.HorizAxis = axis(["ideo", "romn"], [
        ("hani", None),
        ("kana", base_values(0, [-120, 0])),
        ("latn", base_values(1, [-120, 0])),
    ])
    base.table.VertAxis = axis(["ideo", "romn"], [("hani", base_values(0, [0, 120]))])
    fb.font["BASE"] = base
    fb.save(os.path.join(OUT, "base.ttf"))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_kern_ot()
    write_kern_aat()
    write_base()
