#!/usr/bin/env python3
"""Public headers of a library: the headers its hosts include, and every header of the library
those include in turn.

usage: public_headers.py <out> <include-dir>... -- <entry>...

Each entry is a header (absolute, or relative to one of the include folders, or a glob of
them). Quoted includes are resolved against the including file's folder and then against the
include folders, the way the compiler does; headers outside the include folders belong to other
libraries and are not followed. <out> receives one line per header, "<absolute path>|<path
relative to its include folder>", sorted; it is rewritten only when its text changes.
"""
import glob
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def owner(path, roots):
    for root in roots:
        if os.path.commonpath([root, path]) == root:
            return root
    return None


def resolve(name, here, roots):
    for base in [here] + roots:
        cand = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(cand) and owner(cand, roots):
            return cand
    return None


def entries(specs, roots):
    for spec in specs:
        found = []
        for base in [''] + roots:
            found = sorted(glob.glob(os.path.join(base, spec)))
            if found:
                break
        if not found:
            sys.exit(f"public_headers.py: no header matches {spec}")
        yield from (os.path.normpath(f) for f in found)


def closure(start, roots):
    seen, todo = set(), list(start)
    while todo:
        path = todo.pop()
        if path in seen:
            continue
        seen.add(path)
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            found = resolve(name, os.path.dirname(path), roots)
            if found:
                todo.append(found)
    return seen


def main():
    args = sys.argv[1:]
    if '--' not in args or len(args) < 3:
        sys.exit(__doc__)
    cut = args.index('--')
    out, roots, specs = args[0], args[1:cut], args[cut + 1:]
    # The deepest folder first, so each header is placed relative to its nearest include folder.
    roots = sorted({os.path.normpath(r) for r in roots}, key=len, reverse=True)
    lines = []
    for path in sorted(closure(entries(specs, roots), roots)):
        root = owner(path, roots)
        lines.append(f"{path}|{os.path.relpath(path, root)}\n")
    text = ''.join(lines)
    old = None
    if os.path.exists(out):
        with open(out, encoding='utf-8') as f:
            old = f.read()
    if old != text:
        os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
        with open(out, 'w', encoding='utf-8') as f:
            f.write(text)


if __name__ == '__main__':
    main()
