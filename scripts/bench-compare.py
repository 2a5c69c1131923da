#!/usr/bin/env python3
# Runs a Google Benchmark program in several separate processes and reports, per benchmark,
# the median of the per-process medians with their spread, and the ratio of chosen pairs.
#
# One process is not enough on this hardware: the memory layout a process gets can move a
# benchmark's time by a large factor, so figures are only compared across many processes.
#
#   scripts/bench-compare.py [--runs 7] [--core 5] [--filter REGEX] \
#       [--pair OURS OTHER ...] build-bench/book/ion/ion_binary_reader_bench
import argparse
import json
import statistics
import subprocess
import sys


def run_once(program, core, bench_filter, repetitions):
    command = []
    if core is not None:
        command += ["taskset", "-c", str(core)]
    command += [program, "--benchmark_format=json",
                f"--benchmark_repetitions={repetitions}",
                "--benchmark_report_aggregates_only=true"]
    if bench_filter:
        command.append(f"--benchmark_filter={bench_filter}")
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    medians = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            # Benchmarks timed by the wall clock, or by a clock of their own, say so in their
            # name; either time stands in the real-time field.
            timed = entry["run_name"].endswith(("/real_time", "/manual_time"))
            clock = "real_time" if timed else "cpu_time"
            medians[entry["run_name"]] = entry[clock]
    return medians


def summarise(samples):
    return statistics.median(samples), min(samples), max(samples)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--core", type=int)
    parser.add_argument("--filter")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--pair", action="append", nargs=2, default=[], metavar=("OURS", "OTHER"),
                        help="two benchmark names whose time ratio is reported (names may hold ':')")
    args = parser.parse_args()

    per_process = []
    for _ in range(args.runs):
        per_process.append(run_once(args.program, args.core, args.filter, args.repetitions))

    names = list(per_process[0].keys())
    print(f"{'benchmark':48} {'median':>12} {'min':>12} {'max':>12}")
    for name in names:
        median, low, high = summarise([run[name] for run in per_process if name in run])
        print(f"{name:48} {median:12.1f} {low:12.1f} {high:12.1f}")

    for ours, other in args.pair:
        pair = f"{ours} / {other}"
        ratios = [run[ours] / run[other] for run in per_process if ours in run and other in run]
        if not ratios:
            print(f"no samples for {pair}", file=sys.stderr)
            continue
        median, low, high = summarise(ratios)
        print(f"{ours} / {other}: median {median:.2f} (per process {low:.2f} to {high:.2f})")


if __name__ == "__main__":
    main()
