#!/usr/bin/env python3
"""slowest.py [-n N] BUILD_DIR...: the N slowest build steps (from each build's .ninja_log, the
last run of every output) and the N slowest tests (from CTest's cost data), across the builds.
Prints nothing for a build that has neither. Times are wall seconds."""
import argparse
import os


def build_steps(build):
    """(seconds, build, output) of the latest run of each step in build/.ninja_log."""
    path = os.path.join(build, '.ninja_log')
    if not os.path.isfile(path):
        return []
    latest = {}
    with open(path, encoding='utf-8', errors='replace') as log:
        for line in log:
            if line.startswith('#'):
                continue
            fields = line.rstrip('\n').split('\t')
            if len(fields) < 4 or not fields[0].isdigit() or not fields[1].isdigit():
                continue
            latest[fields[3]] = (int(fields[1]) - int(fields[0])) / 1000.0
    return [(secs, build, out) for out, secs in latest.items()]


def tests(build):
    """(seconds, build, test) from CTest's cost data: the average time of each test's runs."""
    path = os.path.join(build, 'Testing', 'Temporary', 'CTestCostData.txt')
    if not os.path.isfile(path):
        return []
    found = []
    with open(path, encoding='utf-8', errors='replace') as data:
        for line in data:
            if line.startswith('---'):
                break
            fields = line.rsplit(' ', 2)
            if len(fields) == 3:
                try:
                    found.append((float(fields[2]), build, fields[0]))
                except ValueError:
                    pass
    return found


def show(title, rows, count):
    if not rows:
        return
    print(f'{title}:')
    for secs, build, name in sorted(rows, reverse=True)[:count]:
        print(f'  {secs:8.1f} s  {os.path.basename(build)}  {name}')


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('-n', type=int, default=20)
    parser.add_argument('builds', nargs='+')
    args = parser.parse_args()
    show('slowest build steps', [r for b in args.builds for r in build_steps(b)], args.n)
    show('slowest tests', [r for b in args.builds for r in tests(b)], args.n)


if __name__ == '__main__':
    main()
