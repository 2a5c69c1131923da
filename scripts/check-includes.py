#!/usr/bin/env python3
"""check-includes.py BUILD_DIR [BASE | --all]: compiles each source and header changed since BASE
on its own, with the flags of the build, so a file that leans on what an earlier file of its
unity batch included fails here instead of in some later build whose batches differ. The files
that include a changed header are compiled alone too: a header that stops including something
breaks those of its includers that leaned on it. With
--all, every source of the build's compilation database is compiled alone instead: given a
build configured without unity batches, with another compiler than the test build (GCC), that
proves the tree compiles there warning-free (with -Werror in its flags) at a fraction of the
cost of building it.

Only syntax is checked (-fsyntax-only) and without the shared precompiled header, which would
hide a missing standard include as well. Sources are compiled with the command of the unity
batch (or the unit) that holds them; a header with the command of a source of its folder, or of
the nearest folder above that has one. BASE defaults to the branch point from origin/main, or,
on main itself, the commit before HEAD; uncommitted changes are checked too. QZ_JOBS=N limits
the compilers run at once (default: every core).
"""
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

SOURCE_SUFFIXES = ('.cpp', '.c')
HEADER_SUFFIXES = ('.h', '.hpp')


def git(root, *args):
    result = subprocess.run(['git', '-C', root, *args], capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else None


def default_base(root):
    head = git(root, 'rev-parse', 'HEAD')
    fork = git(root, 'merge-base', 'HEAD', 'origin/main')
    if fork and fork != head:
        return fork
    return git(root, 'rev-parse', '--verify', '--quiet', 'HEAD~1')


def changed_files(root, base):
    names = set()
    for args in (('diff', '--name-only', '--diff-filter=AMR', base, 'HEAD'),
                 ('diff', '--name-only', '--diff-filter=AMR', 'HEAD')):
        out = git(root, *args)
        if out:
            names.update(out.splitlines())
    files = []
    for name in sorted(names):
        path = os.path.join(root, name)
        if name.endswith(SOURCE_SUFFIXES + HEADER_SUFFIXES) and os.path.isfile(path):
            files.append(path)
    return files


def strip_command(command):
    """The compiler and its flags, without the output, the input and the precompiled header."""
    args = shlex.split(command)
    kept = []
    skip = 0
    for i, arg in enumerate(args):
        if skip:
            skip -= 1
            continue
        if arg in ('-o', '-c'):
            skip = 1
            continue
        if arg == '-Xclang' and i + 1 < len(args) and args[i + 1] in ('-include-pch', '-include'):
            skip = 3  # -Xclang -include-pch -Xclang <file>
            continue
        if arg == '-include' and i + 1 < len(args) and 'cmake_pch' in args[i + 1]:
            skip = 1
            continue
        if arg == '-Winvalid-pch':
            continue
        kept.append(arg)
    return kept


def source_commands(build):
    """Each source file's compile command (compiler and flags), from the compilation database."""
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        database = json.load(f)
    include = re.compile(r'^#include\s+"([^"]+)"', re.M)
    commands = {}
    for entry in database:
        path = entry['file']
        flags = strip_command(entry['command'])
        if '/Unity/unity_' in path:
            with open(path, encoding='utf-8') as f:
                members = include.findall(f.read())
        else:
            members = [path]
        for member in members:
            commands.setdefault(os.path.normpath(member), (flags, entry['directory']))
    return commands


def header_command(header, commands, by_folder):
    folder = os.path.dirname(header)
    while len(folder) > 1:
        if folder in by_folder:
            return by_folder[folder]
        folder = os.path.dirname(folder)
    return None


def generate_sources(build):
    """Builds the headers and sources that the build generates (a Ninja build), so a file
    compiled alone finds them in a tree that was only configured."""
    listed = subprocess.run(['ninja', '-C', build, '-t', 'targets', 'all'], capture_output=True,
                            text=True)
    generated = [line.split(':')[0] for line in listed.stdout.splitlines()
                 if re.search(r'\.(h|hpp|cc|cpp): CUSTOM_COMMAND$', line)
                 and not os.path.isabs(line.split(':')[0])]
    # Only each file's own command: through ninja, a file a library generates waits for every
    # library that one links, which is a build of its own (about 900 CPU-seconds cold).
    for output in generated:
        if os.path.exists(os.path.join(build, output)):
            continue
        command = subprocess.run(['ninja', '-C', build, '-t', 'commands', '-s', output],
                                 capture_output=True, text=True, check=True).stdout
        for line in command.splitlines():
            subprocess.run(line, shell=True, cwd=build, check=True, capture_output=True)


def includers(headers, root, commands):
    """The sources and headers of the tree that include one of the headers (by any tail of its
    path, as `#include "..."` names it)."""
    if not headers:
        return []
    tails = {}
    for header in headers:
        parts = os.path.relpath(header, root).split(os.sep)
        for i in range(len(parts)):
            tails.setdefault('/'.join(parts[i:]), set()).add(header)
    listed = git(root, 'ls-files', '*.h', '*.hpp', '*.c', '*.cpp') or ''
    candidates = {os.path.join(root, name) for name in listed.splitlines()}
    candidates.update(path for path in commands if path.startswith(root + os.sep))
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    found = set()
    for path in sorted(candidates):
        try:
            with open(path, encoding='utf-8', errors='replace') as f:
                named = include.findall(f.read())
        except OSError:
            continue
        if any(os.path.normpath(name) in tails for name in named):
            found.add(path)
    return sorted(found - set(headers))


def changed_work(changed, commands):
    """The changed files this build compiles, each with the command to compile it alone."""
    by_folder = {}
    for source in sorted(commands):
        by_folder.setdefault(os.path.dirname(source), commands[source])
    work = []
    for path in changed:
        command = commands.get(path)
        if command is None and path.endswith(HEADER_SUFFIXES):
            command = header_command(path, commands, by_folder)
        if command is not None:
            work.append((path, command))
    return work


def compiler_cache(root):
    """The compiler cache to run sources through, as the build does (None without one): a
    file and headers unchanged since the last check are not compiled again."""
    ccache = shutil.which('ccache')
    if ccache is None:
        return None
    env = dict(os.environ, CCACHE_BASEDIR=root, CCACHE_NOHASHDIR='1',
               CCACHE_SLOPPINESS='include_file_mtime,include_file_ctime')
    return [ccache], env


def check(path, command, cache):
    flags, directory = command
    extra = ['-fsyntax-only']
    env = None
    source = [path]
    if path.endswith(HEADER_SUFFIXES):
        # An empty unit that includes the header alone: a header compiled as the main file gets
        # GCC's "#pragma once in main file" warning.
        c_flags = any(f.startswith('-std=c1') or f.startswith('-std=gnu1') for f in flags)
        extra += ['-x', 'c' if c_flags else 'c++', '-include', path]
        source = [os.devnull]
    elif cache is not None:
        launcher, env = cache
        flags = launcher + flags
    result = subprocess.run(flags + extra + source, cwd=directory, capture_output=True, text=True,
                            env=env)
    return path, result.returncode, result.stdout + result.stderr


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
    commands = source_commands(build)
    if os.path.isfile(os.path.join(build, 'build.ninja')):
        generate_sources(build)
    if len(sys.argv) == 3 and sys.argv[2] == '--all':
        work = sorted(commands.items())
        what = 'files'
        changed = work
    else:
        base = sys.argv[2] if len(sys.argv) == 3 else default_base(root)
        if not base:
            print('check-includes: no earlier commit to compare with; nothing checked')
            return
        changed = changed_files(root, base)
        headers = [path for path in changed if path.endswith(HEADER_SUFFIXES)]
        changed += [path for path in includers(headers, root, commands) if path not in changed]
        work = changed_work(changed, commands)
        what = 'changed files and includers of changed headers'
    jobs = int(os.environ.get('QZ_JOBS') or os.cpu_count() or 1)
    cache = compiler_cache(root)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, code, output in pool.map(lambda w: check(*w, cache), work):
            if code != 0:
                failed += 1
                print(f'check-includes: {os.path.relpath(path, root)} does not compile alone:')
                print(output)
    print(f'check-includes: {len(work) - failed} of {len(work)} {what} compile alone'
          f' ({len(changed) - len(work)} not built here)')
    if failed:
        sys.exit(1)


if __name__ == '__main__':
    main()
