#!/usr/bin/env python3
"""Checks that every use of a sanitizer's interface builds only where its sanitizer's runtime is.

The default build (GCC 12, no sanitizer) links no sanitizer runtime, and each sanitized build
links one: a call of `__asan_*`, `__lsan_*`, `__tsan_*`, `__msan_*`, `__hwasan_*`,
`__sanitizer_*`, the LSan scoped disabler, the thread sanitizer's `Annotate*` race annotations,
the ASan poisoning macros or an include of <sanitizer/...> must sit in code that the
preprocessor leaves out of the default build, and out of every sanitized build whose runtime
lacks it. The check preprocesses each file's conditions for each build: the sanitizer's feature
macros (`__SANITIZE_ADDRESS__` and the like for GCC, `__has_feature(address_sanitizer)` and the
like for clang), the macros the file defines from them, and the tests' own names of
cmake/testing/TestSanitizers.h where the file includes it. A macro it cannot know (one from
another header or from the command line) may be on: a use under it fails. So does a test of
one of the header's names in a file that does not include it first (they are never defined
there), and `__has_feature(...)` in a condition GCC evaluates (GCC 12 has no `__has_feature` and stops
there; test `defined(__has_feature)` in an `#if` of its own first). The hooks a sanitizer's
runtime looks up by name (`__asan_default_options` and the like) may be defined anywhere:
without the runtime they are plain functions nobody calls.

Usage: check-sanitizer-guards.py [root]: checks itself on a table of crafted cases, then the
tree; prints each fault as file:line and exits 1. --self-test: the crafted cases alone.
"""
import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp")
HEADER = "cmake/testing/TestSanitizers.h"
HEADER_NAME = os.path.basename(HEADER)

# The interfaces, by the runtime that holds them.
ANNOTATIONS = (r"Annotate(?:HappensBefore|HappensAfter|Benign\w*|RWLock\w*|Condvar\w*|Mutex\w*|"
               r"NewMemory|Ignore\w*|PublishMemoryRange|UnpublishMemoryRange|ThreadName|"
               r"TraceMemory|FlushState|EnableRaceDetection|NoOp|ExpectRace|FlushExpectedRaces|"
               r"PCQ\w*|MemoryIs\w*)")
USE = re.compile(r"\b(?:(?P<asan>__asan_\w+|__asan::\w+|ASAN_(?:UN)?POISON_MEMORY_REGION)|"
                 r"(?P<lsan>__lsan_\w+|__lsan::\w+)|"
                 r"(?P<tsan>__tsan_\w+|__tsan::\w+|" + ANNOTATIONS + r")|"
                 r"(?P<msan>__msan_\w+|__msan::\w+)|"
                 r"(?P<hwasan>__hwasan_\w+|__hwasan::\w+)|"
                 r"(?P<common>__sanitizer_\w+|__sanitizer::\w+))\b")
INCLUDE = re.compile(r"^[<\"]sanitizer/((\w+)[\w./]*)")
INCLUDE_FAMILY = {"asan_interface": "asan", "lsan_interface": "lsan", "tsan_interface": "tsan",
                  "tsan_interface_atomic": "tsan", "msan_interface": "msan",
                  "hwasan_interface": "hwasan"}
RUNTIME_HOOK = re.compile(r"^__\w*san_default_(?:options|suppressions)$")
# Cheap test of a file's text (continued lines joined) for anything the check looks at, with
# the names the tests' header defines.
CANDIDATE = r"__(?:asan|lsan|tsan|msan|hwasan|sanitizer)|\bAnnotate|ASAN_|sanitizer/|__has_feature"


class Build:
    """A build the conditions are evaluated for: its compiler, its sanitizer, what it links."""

    def __init__(self, name, gcc, macros, feature, links):
        self.name, self.gcc, self.feature, self.links = name, gcc, feature, links
        self.macros = dict(macros)


SANITIZER_MACROS = ("__SANITIZE_ADDRESS__", "__SANITIZE_THREAD__", "__SANITIZE_HWADDRESS__")
ASAN, TSAN = {"asan", "lsan", "common"}, {"tsan", "common"}
BUILDS = [
    Build("the default build (GCC, no sanitizer)", True, {}, None, set()),
    Build("a clang build without a sanitizer", False, {}, None, set()),
    Build("GCC's address sanitizer", True, {"__SANITIZE_ADDRESS__": "1"}, None, ASAN),
    Build("clang's address sanitizer", False, {}, "address_sanitizer", ASAN),
    Build("GCC's thread sanitizer", True, {"__SANITIZE_THREAD__": "1"}, None, TSAN),
    Build("clang's thread sanitizer", False, {}, "thread_sanitizer", TSAN),
    Build("clang's memory sanitizer", False, {}, "memory_sanitizer", {"msan", "common"}),
    Build("GCC's hardware-assisted address sanitizer", True, {"__SANITIZE_HWADDRESS__": "1"}, None,
          {"hwasan", "common"}),
    Build("clang's hardware-assisted address sanitizer", False, {}, "hwaddress_sanitizer",
          {"hwasan", "common"}),
    Build("clang's leak sanitizer", False, {}, "leak_sanitizer", {"lsan", "common"}),
]

# --- Lexing --------------------------------------------------------------------------------------

IDENT_START = re.compile(r"[A-Za-z_]")
IDENT = re.compile(r"[A-Za-z_]\w*")
PP_NUMBER = re.compile(r"\.?\d(?:[eEpP][+-]|'[\w]|[\w.])*")
STRING_PREFIXES = ("L", "u", "U", "u8")


def spliced(text):
    """The text with each backslash-newline removed, and the line each character comes from."""
    out, where = [], []
    number = 1
    for physical in text.split("\n"):
        body = physical[:-1] if physical.endswith("\r") else physical
        if body.endswith("\\"):
            out.append(body[:-1])
            where.extend([number] * (len(body) - 1))
        else:
            out.append(body + "\n")
            where.extend([number] * (len(body) + 1))
        number += 1
    return "".join(out), where


def quoted_end(s, i, quote):
    """The index after the literal opened by the quote at i (at the line's end if unclosed)."""
    j = i + 1
    while j < len(s) and s[j] != quote and s[j] != "\n":
        j += 2 if s[j] == "\\" else 1
    return min(j + 1, len(s)) if j < len(s) and s[j] == quote else j


def raw_end(s, i):
    """The index after the raw string literal whose quote is at i."""
    open_paren = s.find("(", i)
    if open_paren < 0:
        return quoted_end(s, i, '"')
    close = s.find(")" + s[i + 1:open_paren] + '"', open_paren)
    return len(s) if close < 0 else close + open_paren - i + 1


class Line:
    """A logical line: its code with comments blanked and literals emptied (`code`), the same with
    the literals kept (`full`, for include names), and the line each character of `code` is on."""

    def __init__(self):
        self.code, self.full, self.where = [], [], []

    def add(self, code, number, full=None):
        self.code.append(code)
        self.full.append(code if full is None else full)
        self.where.extend([number] * len(code))

    def done(self):
        self.code, self.full = "".join(self.code), "".join(self.full)
        return self


def logical_lines(text):
    """Splits the text into logical lines as the preprocessor reads them."""
    s, where = spliced(text)
    lines, line, i = [], Line(), 0
    while i < len(s):
        c = s[i]
        if c == "\n":
            lines.append(line.done())
            line, i = Line(), i + 1
        elif s.startswith("//", i):
            i = s.find("\n", i)
            i = len(s) if i < 0 else i
            line.add(" ", where[i - 1])
        elif s.startswith("/*", i):
            end = s.find("*/", i + 2)
            end = len(s) if end < 0 else end + 2
            line.add(" ", where[i])
            i = end
        elif c in "\"'":
            end = quoted_end(s, i, c)
            line.add(c + c, where[i], s[i:end])
            i = end
        elif c.isdigit() or (c == "." and s[i + 1:i + 2].isdigit()):
            end = PP_NUMBER.match(s, i).end()
            line.add(s[i:end], where[i])
            i = end
        elif IDENT_START.match(c):
            end = IDENT.match(s, i).end()
            word, nxt = s[i:end], s[end:end + 1]
            if nxt == '"' and word.endswith("R") and word[:-1] in STRING_PREFIXES + ("",):
                close = raw_end(s, end)
                line.add('""', where[i], s[end:close])
                i = close
            elif nxt in "\"'" and nxt and word in STRING_PREFIXES:
                close = quoted_end(s, end, nxt)
                line.add(nxt + nxt, where[i], s[end:close])
                i = close
            else:
                line.add(word, where[i])
                i = end
        else:
            line.add(c, where[i])
            i += 1
    if line.code:
        lines.append(line.done())
    return lines


DIRECTIVE = re.compile(r"^\s*#\s*([A-Za-z_]\w*)?(.*)$", re.S)

# --- Conditions ----------------------------------------------------------------------------------

UNKNOWN = None  # a value the check cannot know: a macro that may or may not be defined
UNDEFINED = ("undefined",)
BUILTIN = ("builtin",)  # a function-like name the compiler itself defines
TOKEN = re.compile(r"\s*(?:(\.?\d(?:[eEpP][+-]|'\w|[\w.])*)|([A-Za-z_]\w*)|(''|\"\")|"
                   r"(\|\||&&|==|!=|<=|>=|<<|>>|[-+*/%<>!~&|^?:(),]))")
CLANG_ONLY = ("__has_feature", "__has_extension")
UNKNOWABLE = ("__has_include", "__has_include_next", "__has_builtin", "__has_attribute",
              "__has_cpp_attribute", "__has_c_attribute", "__has_warning")


def tokens(expression):
    out, i = [], 0
    while i < len(expression):
        m = TOKEN.match(expression, i)
        if not m or m.end() == i:
            if expression[i:].strip():
                return None
            break
        out.append(m.group(m.lastindex))
        i = m.end()
    return out


def number(token):
    t = token.replace("'", "").rstrip("uUlL")
    try:
        if t.lower().startswith("0x"):
            return int(t, 16)
        if t.lower().startswith("0b"):
            return int(t[2:], 2)
        return int(t, 8) if len(t) > 1 and t.startswith("0") else int(t)
    except ValueError:
        return UNKNOWN


class Evaluator:
    """Evaluates an #if condition for one build over what the file defined so far; a value is an
    int, or UNKNOWN where a macro the check cannot know decides it."""

    def __init__(self, build, macros):
        self.build, self.macros = build, macros

    def defined(self, name):
        m = self.macros.get(name, BUILTIN if name in UNKNOWABLE else UNKNOWN)
        if m is UNDEFINED:
            return 0
        return UNKNOWN if m is UNKNOWN else 1

    def expand(self, toks, active=()):
        """Replaces the object-like macros the file defined by their bodies, unknown ones by
        '?', and drops the arguments of calls whose value the check cannot know."""
        out, i = [], 0
        while i < len(toks):
            t = toks[i]
            if t == "defined":
                j = i + 1
                if j < len(toks) and toks[j] == "(":
                    j += 3
                else:
                    j += 1
                out.extend(toks[i:j])
                i = j
                continue
            if not IDENT.fullmatch(t) or t in active or t in ("true", "false"):
                out.append(t)
                i += 1
                continue
            calls = i + 1 < len(toks) and toks[i + 1] == "("
            if t in CLANG_ONLY + UNKNOWABLE and calls and self.macros.get(t, BUILTIN) is BUILTIN:
                end = closing(toks, i + 1)
                out.append(("call", t, toks[i + 2:end]))
                i = end + 1
                continue
            m = self.macros.get(t, UNKNOWN)
            if m is UNDEFINED:
                out.append("0")
            elif m is UNKNOWN or m[0] == "function":
                out.append("?")
                if calls:
                    i = closing(toks, i + 1)
            else:
                body = tokens(m[1])
                out.extend(["("] + self.expand(body, active + (t,)) + [")"] if body else ["?"])
            i += 1
        return out

    def call(self, name, args):
        if name in CLANG_ONLY and not self.build.gcc and len(args) == 1:
            feature = args[0]
            if feature.endswith("_sanitizer"):
                return 1 if feature == self.build.feature else 0
        return UNKNOWN

    def value(self, expression):
        toks = tokens(expression)
        if toks is None:
            return UNKNOWN
        parser = Parser(self.expand(toks), self)
        try:
            v = parser.conditional()
            return v if parser.at_end() else UNKNOWN
        except (IndexError, ValueError, ZeroDivisionError):
            return UNKNOWN


def closing(toks, open_index):
    depth = 0
    for k in range(open_index, len(toks)):
        depth += {"(": 1, ")": -1}.get(toks[k], 0) if isinstance(toks[k], str) else 0
        if depth == 0:
            return k
    return len(toks) - 1


def truth(v):
    return UNKNOWN if v is UNKNOWN else int(v != 0)


BINARY = [("||",), ("&&",), ("|",), ("^",), ("&",), ("==", "!="), ("<", ">", "<=", ">="),
          ("<<", ">>"), ("+", "-"), ("*", "/", "%")]


class Parser:
    """The precedence of C's #if expressions, over three-valued operands."""

    def __init__(self, toks, evaluator):
        self.toks, self.i, self.ev = toks, 0, evaluator

    def at_end(self):
        return self.i == len(self.toks)

    def peek(self):
        return self.toks[self.i] if self.i < len(self.toks) else None

    def take(self, expected=None):
        t = self.toks[self.i]
        if expected is not None and t != expected:
            raise ValueError(t)
        self.i += 1
        return t

    def conditional(self):
        c = self.binary(0)
        if self.peek() != "?":
            return c
        self.take()
        a = self.conditional()
        self.take(":")
        b = self.conditional()
        if c is UNKNOWN:
            return a if a == b else UNKNOWN
        return a if c else b

    def binary(self, level):
        if level == len(BINARY):
            return self.unary()
        left = self.binary(level + 1)
        while self.peek() in BINARY[level]:
            op = self.take()
            left = combine(op, left, self.binary(level + 1))
        return left

    def unary(self):
        t = self.take()
        if t in ("!", "~", "-", "+"):
            v = self.unary()
            if v is UNKNOWN:
                return UNKNOWN
            return {"!": int(not v), "~": ~v, "-": -v, "+": v}[t]
        if t == "(":
            v = self.conditional()
            self.take(")")
            return v
        if t == "defined":
            name = self.take()
            if name == "(":
                name = self.take()
                self.take(")")
            return self.ev.defined(name)
        if isinstance(t, tuple):
            return self.ev.call(t[1], t[2])
        if t == "?" or t in ("''", '""'):
            return UNKNOWN
        if t == "true":
            return 1
        if t == "false":
            return 0
        if t[0].isdigit() or t[0] == ".":
            return number(t)
        if IDENT.fullmatch(t):
            return 0  # an identifier left after expansion is a name nobody defined
        raise ValueError(t)


def combine(op, a, b):
    if op == "||":
        if a is not UNKNOWN and a:
            return 1
        return truth(b) if a is not UNKNOWN else (1 if b is not UNKNOWN and b else UNKNOWN)
    if op == "&&":
        if a is not UNKNOWN and not a:
            return 0
        return truth(b) if a is not UNKNOWN else (0 if b is not UNKNOWN and not b else UNKNOWN)
    if a is UNKNOWN or b is UNKNOWN:
        return UNKNOWN
    return {"|": lambda: a | b, "^": lambda: a ^ b, "&": lambda: a & b, "==": lambda: int(a == b),
            "!=": lambda: int(a != b), "<": lambda: int(a < b), ">": lambda: int(a > b),
            "<=": lambda: int(a <= b), ">=": lambda: int(a >= b), "<<": lambda: a << b,
            ">>": lambda: a >> b, "+": lambda: a + b, "-": lambda: a - b, "*": lambda: a * b,
            "/": lambda: int(a / b), "%": lambda: a % b}[op]()


# --- Preprocessing -------------------------------------------------------------------------------

YES, NO, MAYBE = "yes", "no", "maybe"


def both(a, b):
    if NO in (a, b):
        return NO
    return MAYBE if MAYBE in (a, b) else YES


def either(a, b):
    if YES in (a, b):
        return YES
    return MAYBE if MAYBE in (a, b) else NO


def negated(a):
    return {YES: NO, NO: YES, MAYBE: MAYBE}[a]


def state_of(v):
    return MAYBE if v is UNKNOWN else (YES if v else NO)


class Frame:
    """An open #if: whether its enclosing group builds, whether an earlier branch was taken, and
    whether the current branch builds."""

    def __init__(self, outer, taken, current):
        self.outer, self.taken, self.current = outer, taken, current


class Preprocessor:
    """Follows a file's conditional groups and macro definitions for one build."""

    def __init__(self, build, header_lines, owned=()):
        self.build, self.header_lines = build, header_lines
        # The macros the file (or the tests' header) defines are its own: not defined until it
        # defines them. Any other name may come from elsewhere.
        self.macros = {name: UNDEFINED for name in owned}
        self.macros.update({name: ("object", value) for name, value in build.macros.items()})
        for name in SANITIZER_MACROS:
            self.macros.setdefault(name, UNDEFINED)
        self.macros["__clang__"] = UNDEFINED if build.gcc else ("object", "1")
        self.macros["__GNUC__"] = ("object", "12" if build.gcc else "4")
        for name in CLANG_ONLY:
            self.macros[name] = UNDEFINED if build.gcc else BUILTIN
        self.stack, self.faults, self.reporting = [], [], True

    def building(self):
        return self.stack[-1].current if self.stack else YES

    def run(self, lines, base=YES):
        """The state of each line (whether it builds), and the faults of its conditions."""
        states = []
        depth = len(self.stack)
        if base != YES:
            self.stack.append(Frame(base, YES, base))
        for index, line in enumerate(lines):
            states.append(self.building())
            directive = DIRECTIVE.match(line.code)
            if directive and directive.group(1):
                self.directive(directive.group(1), directive.group(2), line, index)
        del self.stack[depth:]
        return states

    def condition(self, expression, index, outer):
        if outer == NO:
            return NO
        if self.reporting and self.build.gcc and uses_clang_only(expression, self.macros):
            self.faults.append((index, "__has_feature in a condition GCC evaluates (GCC 12 has "
                                "none and stops): test defined(__has_feature) in an #if of its "
                                "own first"))
        return state_of(Evaluator(self.build, self.macros).value(expression))

    def directive(self, kind, rest, line, index):
        outer = self.building()
        if kind in ("if", "ifdef", "ifndef"):
            if kind == "if":
                c = self.condition(rest, index, outer)
            else:
                name = IDENT.match(rest.strip() or "?")
                c = state_of(Evaluator(self.build, self.macros).defined(name.group(0))
                             if name else UNKNOWN)
                c = negated(c) if kind == "ifndef" else c
            self.stack.append(Frame(outer, c, both(outer, c)))
        elif kind in ("elif", "elifdef", "elifndef", "else") and self.stack:
            frame = self.stack[-1]
            outer = frame.outer
            if kind == "else":
                c = YES
            elif frame.taken == YES:
                c = NO
            elif kind == "elif":
                c = self.condition(rest, index, both(outer, negated(frame.taken)))
            else:
                name = IDENT.match(rest.strip() or "?")
                c = state_of(Evaluator(self.build, self.macros).defined(name.group(0))
                             if name else UNKNOWN)
                c = negated(c) if kind == "elifndef" else c
            frame.current = both(both(outer, negated(frame.taken)), c)
            frame.taken = either(frame.taken, c)
        elif kind == "endif" and self.stack:
            self.stack.pop()
        elif outer == NO:
            return
        elif kind in ("define", "undef"):
            m = re.match(r"\s*([A-Za-z_]\w*)(\()?(.*)$", rest, re.S)
            if not m:
                return
            name = m.group(1)
            if outer == MAYBE:
                self.macros[name] = UNKNOWN
            elif kind == "undef":
                self.macros[name] = UNDEFINED
            elif m.group(2):
                self.macros[name] = ("function", m.group(3))
            else:
                self.macros[name] = ("object", m.group(3).strip())
        elif kind == "include" and included_name(line) == HEADER_NAME and self.header_lines:
            # The header is checked as a file of its own.
            self.reporting = False
            self.run(self.header_lines, outer)
            self.reporting = True


def uses_clang_only(expression, macros):
    toks = tokens(expression) or []
    return any(t in CLANG_ONLY and macros.get(t) is UNDEFINED and toks[k + 1:k + 2] == ["("]
               for k, t in enumerate(toks))


def included_name(line):
    m = re.match(r"^\s*#\s*include\s*(.*)$", line.full, re.S)
    if not m:
        return None
    name = m.group(1).strip()
    return os.path.basename(name[1:].split(">" if name.startswith("<") else '"')[0])


def defined_names(header_lines):
    names = set()
    for line in header_lines:
        m = re.match(r"^\s*#\s*define\s+([A-Za-z_]\w*)", line.code)
        if m:
            names.add(m.group(1))
    return names


# --- The check -----------------------------------------------------------------------------------


def uses(line):
    """The sanitizer interfaces a logical line uses: (column, name, family)."""
    directive = DIRECTIVE.match(line.code)
    kind = directive.group(1) if directive else None
    if kind == "include":
        m = INCLUDE.match(line.full[line.full.find("include") + 7:].strip())
        if m:
            return [(0, "<sanitizer/%s>" % m.group(1), INCLUDE_FAMILY.get(m.group(2), "common"))]
        return []
    if kind is not None and kind != "define":
        return []
    found = []
    for m in USE.finditer(line.code):
        if not RUNTIME_HOOK.match(m.group(0)):
            found.append((m.start(), m.group(0), m.lastgroup))
    return found


def check_text(text, header_text, is_header=False):
    """The faults of a file's text: (line, message), in order."""
    lines = logical_lines(text)
    header_lines = logical_lines(header_text) if header_text is not None else None
    names = defined_names(header_lines or [])
    faults = []
    # The header's names are never defined in a file that does not include it first.
    if not is_header and names:
        for line in lines:
            if included_name(line) == HEADER_NAME:
                break
            for m in IDENT.finditer(line.code):
                if m.group(0) in names:
                    faults.append((line.where[m.start()], "%s without including %s first: it "
                                   "is never defined here" % (m.group(0), HEADER_NAME)))
    owned = defined_names(lines) | names
    all_uses = [(index, u) for index, line in enumerate(lines) for u in uses(line)]
    reported = set()
    for build in BUILDS:
        pre = Preprocessor(build, None if is_header else header_lines, owned)
        states = pre.run(lines)
        for index, message in pre.faults:
            key = (index, message)
            if key not in reported:
                reported.add(key)
                faults.append((lines[index].where[0] if lines[index].where else 1, message))
        for index, (column, name, family) in all_uses:
            if states[index] == NO or family in build.links or (index, column) in reported:
                continue
            reported.add((index, column))
            line = lines[index]
            at = line.where[column] if line.where else 1
            faults.append((at, "%s builds in %s, which does not link it: put it under its "
                           "sanitizer's guard" % (name, build.name)))
    return sorted(faults)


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


def check_tree(root):
    with open(os.path.join(root, HEADER), encoding="utf-8") as source:
        header_text = source.read()
    names = defined_names(logical_lines(header_text))
    candidate = re.compile("|".join([CANDIDATE] + sorted(names)))
    failures = []
    for name in source_files(root):
        path = os.path.join(root, name)
        if not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read()
        if not candidate.search(text.replace("\\\n", "")):
            continue
        for number_, message in check_text(text, header_text, name == HEADER):
            failures.append(f"{name}:{number_}: {message}")
    return failures


# --- Crafted cases -------------------------------------------------------------------------------

INCLUDE_HEADER = '#include "TestSanitizers.h"\n'
# (what the case shows, the file's text, whether the check must find a fault in it)
CASES = [
    ("a call outside any guard", "void f() { __lsan_disable(); }\n", True),
    ("a negated feature test",
     "#if __has_feature(address_sanitizer) == 0\nvoid f() { __asan_poison_memory_region(0, 1); }"
     "\n#endif\n", True),
    ("a negated feature test, after testing for __has_feature",
     "#if defined(__has_feature)\n#if __has_feature(address_sanitizer) == 0\n"
     "void f() { __asan_poison_memory_region(0, 1); }\n#endif\n#endif\n", True),
    ("a negated defined()",
     "#if defined(__SANITIZE_ADDRESS__) == 0\nvoid f() { __lsan_disable(); }\n#endif\n", True),
    ("a guard or'ed with another macro",
     "#if defined(__SANITIZE_ADDRESS__) || defined(QZ_FAST)\nvoid f() { __lsan_disable(); }\n"
     "#endif\n", True),
    ("a condition continued on the next line",
     "#if defined(__SANITIZE_ADDRESS__) \\\n    || 1\nvoid f() { __lsan_disable(); }\n#endif\n",
     True),
    ("a guard naming another sanitizer",
     "#if defined(__SANITIZE_THREAD__)\nvoid f() { __asan_poison_memory_region(0, 1); }\n"
     "#endif\n", True),
    ("the address sanitizer's guard over the thread sanitizer's call",
     INCLUDE_HEADER + "#if QZ_TEST_ASAN\nvoid f(int* p) { __tsan_acquire(p); }\n#endif\n", True),
    ("a quote in a character literal earlier on the line",
     "void f() { char q = '\"'; __lsan_disable(); const char* s = \"\"; }\n", True),
    ("digit separators earlier on the line",
     "void f() { int n = 1'000; __lsan_disable(); n = 2'0; }\n", True),
    ("a name that only starts like the tests' macro",
     INCLUDE_HEADER + "#ifdef QZ_TEST_ASAN_OFF\nvoid f() { __lsan_disable(); }\n#endif\n", True),
    ("the memory sanitizer's call", "void f(void* p) { __msan_unpoison(p, 4); }\n", True),
    ("the hardware-assisted sanitizer's call",
     "void f(void* p) { __hwasan_tag_memory(p, 0, 16); }\n", True),
    ("a race annotation",
     "void f(void* p) { AnnotateHappensBefore(__FILE__, __LINE__, p); }\n", True),
    ("a benign-race annotation",
     "int x;\nvoid f() { AnnotateBenignRaceSized(__FILE__, __LINE__, &x, 4, \"\"); }\n", True),
    ("the tests' macro in a file that does not include its header",
     "#ifdef QZ_TEST_ASAN\nvoid f() { __lsan_disable(); }\n#endif\n", True),
    ("the tests' macro before its header is included",
     "#if QZ_TEST_ASAN\nvoid f() { __lsan_disable(); }\n#endif\n" + INCLUDE_HEADER, True),
    ("__has_feature or'ed in one condition (GCC 12 stops on it)",
     "#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)\n"
     "void f() { __lsan_disable(); }\n#endif\n", True),
    ("the scoped disabler in the other branch",
     INCLUDE_HEADER + "#ifdef QZ_TEST_ASAN\n#else\nusing Pause = __lsan::ScopedDisabler;\n"
     "#endif\n", True),
    ("an unguarded include", "#include <sanitizer/lsan_interface.h>\n", True),
    ("an unguarded poisoning macro in a definition",
     "#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)\n", True),
    ("a macro the file defines under an unknown condition",
     "#ifdef SOMETHING\n#define ON 1\n#endif\n#if ON\nvoid f() { __lsan_disable(); }\n#endif\n",
     True),
    ("a use after a comment that hides a quote",
     "/* \" */ void f() { __sanitizer_print_stack_trace(); }\n", True),
    ("the tests' macro after including its header",
     INCLUDE_HEADER + "#if QZ_TEST_ASAN\n#include <sanitizer/lsan_interface.h>\n#endif\n"
     "#ifdef QZ_TEST_ASAN\nusing Pause = __lsan::ScopedDisabler;\n#endif\n"
     "#if defined(QZ_TEST_ASAN)\nextern \"C\" int __sanitizer_install_malloc_and_free_hooks("
     "void (*)(const volatile void*, unsigned long), void (*)(const volatile void*));\n#endif\n",
     False),
    ("the two compilers' tests nested, through a macro of the file",
     "#if defined(__SANITIZE_ADDRESS__)\n#define MY_ASAN 1\n#elif defined(__has_feature)\n"
     "#if __has_feature(address_sanitizer)\n#define MY_ASAN 1\n#endif\n#endif\n"
     "#if defined(MY_ASAN)\n#include <sanitizer/asan_interface.h>\n"
     "#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)\n#else\n#define POISON(p, n)\n"
     "#endif\n", False),
    ("the thread sanitizer's call and annotation under its guards",
     "#if defined(__has_feature)\n#if __has_feature(thread_sanitizer)\n#define MY_TSAN 1\n"
     "#endif\n#endif\n#if defined(__SANITIZE_THREAD__)\n#define MY_TSAN 1\n#endif\n"
     "#ifdef MY_TSAN\n#include <sanitizer/tsan_interface.h>\n"
     "void f(void* p) { __tsan_acquire(p); AnnotateHappensAfter(__FILE__, __LINE__, p); }\n"
     "#endif\n", False),
    ("either sanitizer's guard over the common interface",
     "#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)\n"
     "void f() { __sanitizer_print_stack_trace(); }\n#endif\n", False),
    ("the runtime's hooks, comments and literals",
     "extern \"C\" const char* __asan_default_options() { return \"__lsan_disable()\"; }\n"
     "extern \"C\" const char* __tsan_default_suppressions() { return \"\"; }\n"
     "// __lsan_disable();\n/* __asan_poison_memory_region\n */ char q = '\"';\n"
     "const char* r = R\"x(__lsan_disable())x\";\n", False),
    ("names that only look like annotations",
     "struct AnnotatedText {};\nvoid placeAnnotations(AnnotatedText&);\n", False),
    ("code the preprocessor always leaves out",
     "#if 0\nvoid f() { __lsan_disable(); }\n#endif\n" + INCLUDE_HEADER +
     "#ifndef QZ_TEST_ASAN\n#else\nvoid g() { __lsan_disable(); }\n#endif\n", False),
]


def self_test(header_text):
    wrong = []
    for name, text, flagged in CASES:
        faults = check_text(text, header_text)
        if bool(faults) != flagged:
            wrong.append("self-test: %s: %s" % (name, "; ".join(
                "line %d: %s" % f for f in faults) if faults else "no fault found"))
    return wrong


def main(argv):
    args = [a for a in argv if a != "--self-test"]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(root, HEADER), encoding="utf-8") as source:
        failures = self_test(source.read())
    if "--self-test" not in argv and not failures:
        failures = check_tree(root)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
