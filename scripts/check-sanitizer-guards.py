#!/usr/bin/env python3
"""Checks that every use of a sanitizer's interface sits under its sanitizer's guard.

The default build (GCC, no sanitizer) links no sanitizer runtime: a call of `__lsan_*`,
`__asan_*`, `__tsan_*`, `__sanitizer_*`, the LSan scoped disabler, the ASan poisoning macros or an
include of <sanitizer/...> builds only inside an `#if`/`#ifdef` branch taken only when a sanitizer
is on: one whose condition names a sanitizer's feature macro (`__SANITIZE_ADDRESS__`,
`__has_feature(thread_sanitizer)`, ...) or a macro the same file defines only inside such a
branch. The hooks a sanitizer's runtime looks up by name (`__asan_default_options` and the like)
may be defined anywhere: without the runtime they are plain functions nobody calls.

Usage: check-sanitizer-guards.py [root]; prints each unguarded use as file:line and exits 1.
"""
import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp")
USE = re.compile(r"\b(__(?:lsan|asan|tsan|sanitizer)_\w+|__(?:lsan|asan|tsan)::\w+|"
                 r"ASAN_(?:UN)?POISON_MEMORY_REGION)|#\s*include\s*<sanitizer/")
RUNTIME_HOOK = re.compile(r"^__\w*san_default_(?:options|suppressions)$")
# QZ_TEST_ASAN: the tests' own name for the address sanitizer (cmake/testing/TestSanitizers.h).
FEATURE = re.compile(r"QZ_TEST_ASAN|__SANITIZE_(?:ADDRESS|THREAD)__|__has_feature\s*\(\s*\w*_sanitizer\s*\)")
DIRECTIVE = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif|else|endif|define)\b(.*)$")
STRING = re.compile(r'"(?:\\.|[^"\\])*"')


def source_files(root):
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True,
                                capture_output=True).stdout.decode().split("\0")
    except (OSError, subprocess.CalledProcessError):
        listed = []
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
            listed += [os.path.relpath(os.path.join(folder, f), root) for f in files]
    return sorted(f for f in listed if f.endswith(SOURCE_SUFFIXES))


def code_lines(text):
    """Yields (line number, line) with comments and string literals blanked."""
    in_block = False
    for number, line in enumerate(text.splitlines(), 1):
        out = ""
        while line:
            if in_block:
                end = line.find("*/")
                if end < 0:
                    line = ""
                    continue
                line, in_block = line[end + 2:], False
                continue
            line = STRING.sub('""', line)
            start, comment = line.find("/*"), line.find("//")
            if comment >= 0 and (start < 0 or comment < start):
                out += line[:comment]
                break
            if start < 0:
                out += line
                break
            out += line[:start]
            line, in_block = line[start + 2:], True
        yield number, out


def guarding(condition, sanitizer_macros):
    """Whether a condition names a sanitizer, and whether its true branch is the sanitized one."""
    names = FEATURE.search(condition) or any(
        re.search(r"\b%s\b" % re.escape(m), condition) for m in sanitizer_macros)
    return bool(names), not condition.lstrip().startswith("!")


def unguarded_uses(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        text = source.read()
    if not USE.search(text):
        return []
    # Each open branch: (names a sanitizer, this branch is the sanitized one).
    stack, sanitizer_macros, found = [], set(), []
    for number, line in code_lines(text):
        directive = DIRECTIVE.match(line)
        if directive:
            kind, rest = directive.group(1), directive.group(2)
            if kind in ("if", "ifdef", "elif"):
                if kind == "elif" and stack:
                    stack.pop()
                stack.append(guarding(rest, sanitizer_macros))
            elif kind == "ifndef":
                names, _ = guarding(rest, sanitizer_macros)
                stack.append((names, False))
            elif kind == "else" and stack:
                names, positive = stack.pop()
                stack.append((names, not positive))
            elif kind == "endif" and stack:
                stack.pop()
            elif kind == "define" and any(n and p for n, p in stack):
                macro = rest.split("(")[0].split()
                if macro:
                    sanitizer_macros.add(macro[0])
        guarded = any(names and positive for names, positive in stack)
        for use in USE.finditer(line):
            if guarded or (use.group(1) and RUNTIME_HOOK.match(use.group(1))):
                continue
            found.append((number, use.group(0)))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    failures = []
    for name in source_files(root):
        for number, use in unguarded_uses(os.path.join(root, name)):
            failures.append(f"{name}:{number}: {use} outside a sanitizer's #if guard")
    for failure in failures:
        print(failure)
    if failures:
        print("Sanitizer interface used where the default build (no sanitizer) cannot link it; "
              "put it under its sanitizer's guard: `__SANITIZE_ADDRESS__` (GCC) or "
              "`__has_feature(address_sanitizer)` (clang), and the like.")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
