#!/usr/bin/env python3
# File-local name check for unity builds: two sources of one folder must not define the same
# file-local name.
#
# The instrumented builds compile the sources of a folder in batches, each batch as one
# translation unit. Two files of a folder that both define a type, constant, variable or macro
# of the same name fail to compile together; two static (or anonymous-namespace) functions of
# the same name and different parameters would compile, and a call in one file could quietly
# pick the other file's overload. Which files share a batch changes as files are added, so
# this check looks at the whole folder: any file-local name that two of its sources define
# stops the build, naming both files.
#
# Looked at, at namespace scope of each source (comments, strings and the bodies of functions
# and classes are skipped): functions and variables that are static or in an anonymous
# namespace, constants, types defined there, type aliases, and macros that the file does not
# #undef again. Names are compared with the named namespaces around them. A file-local
# function must also not share its name with a function that a header of the folder declares.
#
# Usage: unity_names.py <stamp> <file>...   (the folder's sources and headers; writes <stamp>
# when the folder is clean)
import re
import sys

TOKEN = re.compile(r"[A-Za-z_]\w*|\d[\w.']*|::|\S")
SPECIFIERS = {"static", "inline", "constexpr", "const", "constinit", "volatile", "extern",
              "thread_local", "mutable", "consteval", "virtual", "explicit", "[[", "]]"}
NOT_NAMES = {"decltype", "alignas", "__attribute__", "__declspec", "sizeof", "alignof",
             "noexcept", "requires", "static_assert", "throw", "operator", "__asm__", "asm"}


def strip(text):
    """Returns the code without comments, literals and preprocessor lines, and the macros the
    file leaves defined."""
    out = []
    defined, undefined = {}, set()
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            j = i
            while j < n and not (text[j] == "\n" and text[j - 1] != "\\"):
                j += 1
            directive = text[i:j].replace("\\\n", " ")
            m = re.match(r"#\s*(define|undef)\s+([A-Za-z_]\w*)", directive)
            if m and m.group(1) == "define":
                defined.setdefault(m.group(2), True)
                undefined.discard(m.group(2))
            elif m:
                undefined.add(m.group(2))
            out.append("\n" * directive.count("\n"))
            i = j
            continue
        line_start = c == "\n"
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
            continue
        m = re.match(r'(?:u8|[uUL])?R"([^(\s]*)\(', text[i:i + 40])
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + m.group(1) + '"', i + m.end())
            i = n if end < 0 else end + len(m.group(1)) + 2
            out.append(' "" ')
            continue
        if c == '"' or (c == "'" and not _digit_separator(text, i)):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            out.append(' "" ')
            continue
        out.append(c)
        i += 1
    macros = {name for name in defined if name not in undefined}
    return "".join(out), macros


def _digit_separator(text, i):
    j = i - 1
    while j >= 0 and (text[j].isalnum() or text[j] in "_.'"):
        j -= 1
    return j + 1 < i and text[j + 1].isdigit()


def skip_template(toks):
    while toks and toks[0] == "template" and len(toks) > 1 and toks[1] == "<":
        depth, k = 0, 1
        while k < len(toks):
            depth += {"<": 1, ">": -1}.get(toks[k], 0)
            if toks[k] == ">>":
                depth -= 2
            k += 1
            if depth <= 0:
                break
        toks = toks[k:]
    return toks


def declared(stmt, local, ends_with_body):
    """The (kind, name) a namespace-scope statement defines with internal linkage, or None."""
    toks = skip_template(stmt)
    toks = [t for t in toks if t not in ("[[", "]]")]
    if not toks:
        return None
    head = toks[0]
    if head in ("static_assert", "friend", "namespace", "__extension__"):
        return None
    if head == "using":
        if len(toks) > 2 and toks[2] == "=" and toks[1] != "namespace":
            return ("alias", toks[1], " ".join(toks[3:]))
        if len(toks) > 2 and toks[1] != "namespace" and toks[-2] == "::":
            return ("using-declaration", toks[-1], " ".join(toks[1:]))
        return None
    if head == "typedef":
        names = [t for t in toks[1:] if re.match(r"[A-Za-z_]\w*$", t)]
        return ("alias", names[-1], " ".join(toks[1:-1])) if names else None
    if "extern" in toks[:3] and '""' not in toks[:3]:
        return None
    k = 0
    while k < len(toks) and toks[k] in SPECIFIERS:
        k += 1
    if k < len(toks) and toks[k] in ("struct", "class", "union", "enum"):
        rest = toks[k + 1:]
        if rest and rest[0] in ("class", "struct"):
            rest = rest[1:]
        while rest and rest[0] in ("alignas", "__attribute__"):
            rest = _skip_parens(rest[1:])
        if (ends_with_body and rest and re.match(r"[A-Za-z_]\w*$", rest[0])
                and (len(rest) == 1 or rest[1] in (":", "final"))):
            return ("type", rest[0], "")
        if ends_with_body or len(rest) <= 1:
            return None  # an unnamed type, a definition of a member type, a declaration
    is_static = "static" in toks[:k]
    # The declarator: the name before the first parameter list, or before an initializer.
    depth = 0
    for j, t in enumerate(toks):
        if t == "(" and depth == 0:
            prev = toks[j - 1] if j else ""
            if prev in NOT_NAMES or prev == ")" and j >= 2 and toks[j - 2] in NOT_NAMES:
                continue
            if prev == ")":
                inner = [x for x in toks[:j - 1] if re.match(r"[A-Za-z_]\w*$", x)]
                name = inner[-1] if inner else None
            else:
                name = prev
            if not name or not re.match(r"[A-Za-z_]\w*$", name) or name in NOT_NAMES:
                return None
            if name.isupper() or name == "PrintTo":
                return None  # a macro at work (TEST(...)), or GoogleTest's printer overloads
            if j >= 2 and toks[j - 2] == "::" or "operator" in toks[:j]:
                return None
            if local or is_static:
                return ("function", name, "")
            return None
        if t in ("<",):
            depth += 1
        elif t == ">" and depth:
            depth -= 1
        elif t in ("=", "[", "{") and depth == 0:
            toks = toks[:j]
            break
    names = [t for t in toks if re.match(r"[A-Za-z_]\w*$", t)]
    if not names or len(toks) < 2 or toks[-1] != names[-1]:
        return None
    if len(toks) >= 2 and toks[-2] == "::":
        return None
    internal = local or is_static or (
        ("const" in toks or "constexpr" in toks) and "inline" not in toks and "extern" not in toks)
    return ("variable", names[-1], "") if internal else None


def _skip_parens(toks):
    if not toks or toks[0] != "(":
        return toks
    depth = 0
    for k, t in enumerate(toks):
        depth += {"(": 1, ")": -1}.get(t, 0)
        if depth == 0:
            return toks[k + 1:]
    return []


def scan(path, header=False):
    with open(path, encoding="utf-8", errors="replace") as f:
        code, macros = strip(f.read())
    toks = TOKEN.findall(code)
    # Attribute brackets are one token each, so that they are not taken for arrays.
    merged = []
    for t in toks:
        if merged and t == merged[-1] and t in ("[", "]") and (merged[-1] + t) in ("[[", "]]"):
            merged[-1] = t + t
        else:
            merged.append(t)
    names = {}
    frames = []          # "ns:<name>", "anon", "extern" or "other"
    stmt = []
    parens = 0
    body_depth = 0
    enumerators = None   # the tokens of an unscoped enum's body, while it is read
    for t in merged:
        if body_depth:
            if t == "{":
                body_depth += 1
            elif t == "}":
                body_depth -= 1
            if enumerators is not None:
                if body_depth:
                    enumerators.append(t)
                else:
                    _record_enumerators(names, frames, enumerators, header)
                    enumerators = None
            continue
        if t == "(":
            parens += 1
        elif t == ")":
            parens = max(0, parens - 1)
        if t == "{" and parens == 0:
            if stmt[:1] == ["inline"]:
                stmt = stmt[1:]
            if stmt and stmt[0] == "namespace" and "=" not in stmt:
                parts = [x for x in stmt[1:] if x != "::" and x != "inline"]
                frames.append("anon" if not parts else "ns:" + "::".join(parts))
            elif stmt[:2] == ["extern", '""']:
                frames.append("extern")
            else:
                _record(names, frames, stmt, True, header)
                body_depth = 1
                if _unscoped_enum(stmt):
                    enumerators = []
            stmt = []
            continue
        if t == "}" and parens == 0:
            if frames:
                frames.pop()
            stmt = []
            continue
        if t == ";" and parens == 0:
            _record(names, frames, stmt, False, header)
            stmt = []
            continue
        if t == "{":
            body_depth = 1  # a braced argument inside parentheses
            continue
        stmt.append(t)
    for m in macros:
        names[("macro", m)] = ("macro", m, "")
    return names, macros, set(merged)


def _record(names, frames, stmt, with_body, header):
    found = declared(stmt, header or "anon" in frames, with_body)
    if found:
        scope = "::".join(f[3:] for f in frames if f.startswith("ns:"))
        key = (scope, found[1]) if found[0] != "macro" else ("macro", found[1])
        names.setdefault(key, found)


def _unscoped_enum(stmt):
    toks = [t for t in skip_template(stmt) if t not in SPECIFIERS]
    return bool(toks) and toks[0] == "enum" and (len(toks) < 2 or toks[1] not in ("class", "struct"))


def _record_enumerators(names, frames, toks, header):
    """The enumerators of an unscoped enum are names of the scope around it."""
    if not (header or "anon" in frames):
        return
    scope = "::".join(f[3:] for f in frames if f.startswith("ns:"))
    depth, first = 0, True
    for t in toks:
        if t in ("(", "{", "<"):
            depth += 1
        elif t in (")", "}", ">") and depth:
            depth -= 1
        elif t == "," and depth == 0:
            first = True
            continue
        if first and depth == 0 and re.match(r"[A-Za-z_]\w*$", t):
            names.setdefault((scope, t), ("variable", t, ""))
            first = False


def main():
    stamp, files = sys.argv[1], sys.argv[2:]
    sources = [f for f in files if not f.endswith((".h", ".hpp"))]
    headers = [f for f in files if f.endswith((".h", ".hpp"))]
    seen = {}
    problems = []
    scanned = {src: scan(src) for src in sources}
    for src, (names, _, _) in scanned.items():
        for key, (kind, name, value) in names.items():
            if key in seen:
                other, other_kind, other_value = seen[key]
                same = kind == other_kind and value == other_value
                if same and kind in ("alias", "using-declaration"):
                    continue
                where = key[0] + "::" if key[0] and key[0] != "macro" else ""
                problems.append(f"{src}: {kind} {where}{name} is also defined in {other}")
            else:
                seen[key] = (src, kind, value)
    # A file-local function named like a function of one of the folder's headers can take
    # the calls of the files that include that header.
    for header in headers:
        declared_there = {n for (kind, n, _) in scan(header, header=True)[0].values()
                          if kind == "function"}
        for src, (names, _, _) in scanned.items():
            for kind, name, _ in names.values():
                if kind == "function" and name in declared_there:
                    problems.append(f"{src}: function {name} is also declared in {header}")
    # A macro that one file leaves defined rewrites that name in the files after it.
    for src, (_, macros, _) in scanned.items():
        for other, (_, _, words) in scanned.items():
            if other != src:
                for m in sorted(macros & words):
                    if m not in scanned[other][1]:
                        problems.append(f"{other}: uses the name {m}, a macro that {src} defines")
    if problems:
        sys.stderr.write("These sources are compiled together in unity batches; file-local names "
                         "must be unique within a folder:\n  " + "\n  ".join(problems) + "\n")
        return 1
    with open(stamp, "w") as f:
        f.write("\n".join(sources) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
