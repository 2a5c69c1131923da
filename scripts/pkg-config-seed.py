#!/usr/bin/env python3
"""Writes the pkg-config answers a configured build tree holds as a CMake initial cache.

Every pkg_check_modules call runs pkg-config about twenty times, which is most of what
configuring the tree costs. The answers do not depend on the compiler or the build's options,
so the test command configures its first tree, then gives the others these answers with
`cmake -C <file>`: FindPkgConfig takes a prefix already checked with the same arguments from
the cache, as it does when a tree is configured again.

Usage: pkg-config-seed.py <build-dir>/CMakeCache.txt > seed.cmake
"""
import re
import sys

CHECKED = "__pkg_config_checked_"


def internal_entries(cache_path):
    entries = {}
    with open(cache_path, encoding="utf-8") as cache:
        for line in cache:
            match = re.match(r"^([^#/][^:]*):INTERNAL=(.*)$", line.rstrip("\n"))
            if match:
                entries[match.group(1)] = match.group(2)
    return entries


def bracket(value):
    """The value as a CMake bracket argument, which keeps every character as it is."""
    eq = "="
    while f"]{eq}]" in value:
        eq += "="
    return f"[{eq}[{value}]{eq}]"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    entries = internal_entries(sys.argv[1])
    prefixes = tuple(k[len(CHECKED):] + "_" for k in entries if k.startswith(CHECKED))
    for name, value in sorted(entries.items()):
        if name.startswith("__pkg_config_") or name.startswith(prefixes):
            print(f'set({name} {bracket(value)} CACHE INTERNAL "")')


if __name__ == "__main__":
    main()
