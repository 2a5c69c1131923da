#!/usr/bin/env python3
"""Writes the prose the text benchmarks lay out: one novel of Debian's r-cran-janeaustenr
(public-domain text kept as R's lazy-load data), one paragraph a line in UTF-8.

Usage: make_prose.py <Rdata.rdb> <title> <output>

The data file is a run of records, each a 4-byte length and a zlib stream holding one
serialized R object; a novel is a character vector of its lines, the first being its title.
Blank lines end paragraphs; the underscores that mark italics are dropped."""
import struct
import sys
import zlib

STRSXP = 16
CHARSXP = 9


def records(data):
    """The decompressed objects of the lazy-load file."""
    at = 0
    while at + 4 < len(data):
        stream = zlib.decompressobj()
        yield stream.decompress(data[at + 4:])
        if not stream.eof:
            raise ValueError("truncated record at %d" % at)
        at = len(data) - len(stream.unused_data)


def lines_of(obj):
    """The strings of the first character vector in a serialized object (XDR format)."""
    at = obj.find(struct.pack(">I", STRSXP))
    if at < 0 or at + 8 > len(obj):
        return []
    (count,) = struct.unpack(">i", obj[at + 4:at + 8])
    at += 8
    out = []
    for _ in range(max(count, 0)):
        if at + 8 > len(obj):
            raise ValueError("vector runs past its record")
        flags, length = struct.unpack(">Ii", obj[at:at + 8])
        at += 8
        if flags & 0xFF != CHARSXP:
            raise ValueError("not a string at %d" % at)
        if length < 0:  # NA
            out.append("")
            continue
        if at + length > len(obj):
            raise ValueError("string runs past its record")
        out.append(obj[at:at + length].decode("utf-8"))
        at += length
    return out


def paragraphs(lines):
    out, current = [], []
    for line in lines + [""]:
        text = line.strip()
        if text:
            current.append(text)
        elif current:
            out.append(" ".join(current).replace("_", ""))
            current = []
    return out


def main():
    source, title, output = sys.argv[1:4]
    with open(source, "rb") as f:
        data = f.read()
    for obj in records(data):
        lines = lines_of(obj)
        if lines and lines[0].strip() == title:
            with open(output, "w", encoding="utf-8") as out:
                out.write("\n".join(paragraphs(lines[1:])) + "\n")
            return 0
    sys.stderr.write("make_prose: no novel titled %r in %s\n" % (title, source))
    return 1


if __name__ == "__main__":
    sys.exit(main())
