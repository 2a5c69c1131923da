#!/usr/bin/env python3
"""Checks that the renderer's folders include only their own folder and the folders below it.

The renderer (book/VZTRenderer/source/qz/) is built in layers, listed below from the bottom up.
A file may include a header of its own folder or of any folder listed before it, never one
listed after it. Tests, fuzzers and benchmarks (files below a tests/, fuzz/ or bench/ folder)
may include what they need. Headers that only forward an old path for hosts start with the
line FORWARD_MARK; no file of the renderer may include one.

Usage: check-renderer-layers.py [--root DIR] [--allow FILE] [--count]
  --allow FILE  lines "path/of/file.cpp qz/included/Header.h" that are still allowed against
                the order (printed as such; a listed line that no longer occurs is an error)
  --count       also prints the includes against the order per pair of folders
Exits 1 and names each file and line when an include runs against the order.
"""
import argparse
import collections
import os
import re
import sys

# Bottom-up order of the renderer's folders (relative to source/qz/).
LAYERS = [
    "base",
    "tables",
    "images",
    "fonts",
    "graphics",
    "pdf",
    "render/settings",
    "render/content",
    "render/layout",
    "render/resources",
    "render/text",
    "render/kinds",
    "render/tree",
    "render/document",
    "render/session",
    "render/decorations",
]
RANK = {name: i for i, name in enumerate(LAYERS)}
FREE_FOLDERS = {"tests", "fuzz", "bench"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
FORWARD_MARK = "// Forwarding header for hosts:"

DEFAULT_ROOT = os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "book", "VZTRenderer", "source", "qz")


def layer_of(rel_path):
    """The layer a path below source/qz/ belongs to, or None when it is in no listed folder."""
    parts = rel_path.split("/")
    if len(parts) >= 3 and parts[0] == "render":
        name = parts[0] + "/" + parts[1]
    elif len(parts) >= 2:
        name = parts[0]
    else:
        return None
    return name if name in RANK else None


def is_free(rel_path):
    return any(part in FREE_FOLDERS for part in rel_path.split("/")[:-1])


def included_path(root, rel_file, target):
    """The include's path below source/qz/, or None when it names a header outside the renderer."""
    if target.startswith("qz/"):
        return target[3:]
    if target.startswith("./") or target.startswith("../"):
        full = os.path.normpath(os.path.join(root, os.path.dirname(rel_file), target))
        rel = os.path.relpath(full, root)
        return None if rel.startswith("..") else rel.replace(os.sep, "/")
    return None


def source_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                full = os.path.join(dirpath, name)
                yield os.path.relpath(full, root).replace(os.sep, "/")


def is_forwarder(root, rel_path):
    try:
        with open(os.path.join(root, rel_path), encoding="utf-8", errors="replace") as f:
            return f.readline().startswith(FORWARD_MARK)
    except OSError:
        return False


def read_allowed(path):
    allowed = set()
    if not path:
        return allowed
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                file_part, include_part = line.split()
                allowed.add((file_part, include_part))
    return allowed


def check(root, allowed):
    errors, excused, arrows = [], [], collections.Counter()
    used_allowances = set()
    files_against = set()
    for rel in source_files(root):
        free = is_free(rel)
        own = layer_of(rel)
        if own is None and not free:
            errors.append(f"{rel}:1: file is in no listed folder of the renderer")
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, text in enumerate(lines, 1):
            m = INCLUDE_RE.match(text)
            if not m:
                continue
            target = included_path(root, rel, m.group(1))
            if target is None or free:
                continue
            where = f"{rel}:{number}"
            if is_forwarder(root, target) and not is_forwarder(root, rel):
                errors.append(f"{where}: includes the hosts' forwarding header {m.group(1)}")
                continue
            theirs = layer_of(target)
            if theirs is None:
                errors.append(f"{where}: includes {m.group(1)}, which is in no listed folder")
                continue
            if RANK[theirs] <= RANK[own]:
                continue
            arrows[(own, theirs)] += 1
            files_against.add(rel)
            message = f"{where}: {own}/ includes {m.group(1)} from {theirs}/, a folder above it"
            key = (rel, m.group(1))
            if key in allowed:
                used_allowances.add(key)
                excused.append(message)
            else:
                errors.append(message)
    for rel, inc in sorted(allowed - used_allowances):
        errors.append(f"{rel}: listed exception for {inc} no longer occurs; remove it")
    return errors, excused, arrows, files_against


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=DEFAULT_ROOT)
    parser.add_argument("--allow")
    parser.add_argument("--count", action="store_true")
    args = parser.parse_args()
    root = os.path.normpath(args.root)
    errors, excused, arrows, files_against = check(root, read_allowed(args.allow))
    for line in excused:
        print(f"allowed exception: {line}")
    for line in errors:
        print(line, file=sys.stderr)
    total = sum(arrows.values())
    if args.count:
        for (own, theirs), n in sorted(arrows.items(), key=lambda kv: (-kv[1], kv[0])):
            print(f"{n:6d}  {own}/ -> {theirs}/")
    print(f"renderer layers: {total} includes against the order in {len(files_against)} files "
          f"over {len(arrows)} folder pairs ({len(excused)} listed exceptions), "
          f"{len(errors)} errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
