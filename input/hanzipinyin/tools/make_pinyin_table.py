#!/usr/bin/env python3
"""Writes the pinyin dictionary file from Unihan's kMandarin readings.

Layout (little-endian): u32 count P; one i16 per character U+4E00..U+9FCC, then one per
U+3400..U+4DB5, each the index of the character's syllable or -1; then P syllables of 7 bytes,
each ended by a zero byte. Only the first reading of a character is kept, without its tone mark.
"""
import bz2
import struct
import sys
import unicodedata

MAIN = (0x4E00, 0x9FCC)
EXT_A = (0x3400, 0x4DB5)
TONE_MARKS = {"\u0300", "\u0301", "\u0304", "\u030C"}


def toneless(reading):
    decomposed = unicodedata.normalize("NFD", reading)
    return unicodedata.normalize("NFC", "".join(c for c in decomposed if c not in TONE_MARKS))


def readings(path):
    found = {}
    with bz2.open(path, "rt", encoding="utf-8") as source:
        for line in source:
            if line.startswith("#") or "\tkMandarin\t" not in line:
                continue
            code, _, value = line.rstrip("\n").split("\t")
            found[int(code[2:], 16)] = toneless(value.split()[0])
    return found


def main(source, target):
    found = readings(source)
    syllables, index = [], {}

    def entry(cp):
        syllable = found.get(cp)
        if syllable is None:
            return -1
        if syllable not in index:
            encoded = syllable.encode("utf-8")
            if len(encoded) > 6:
                raise SystemExit("syllable too long: " + syllable)
            index[syllable] = len(syllables)
            syllables.append(encoded)
        return index[syllable]

    table_a = [entry(cp) for cp in range(MAIN[0], MAIN[1] + 1)]
    table_b = [entry(cp) for cp in range(EXT_A[0], EXT_A[1] + 1)]
    with open(target, "wb") as out:
        out.write(struct.pack("<I", len(syllables)))
        out.write(struct.pack("<%dh" % len(table_a), *table_a))
        out.write(struct.pack("<%dh" % len(table_b), *table_b))
        for s in syllables:
            out.write(s.ljust(7, b"\0"))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
