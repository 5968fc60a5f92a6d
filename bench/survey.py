#!/usr/bin/env python3
"""Every benchmark program run once, pinned, and the table each prints after its run collected.

    bench/survey.py [--build BUILD] [--cores 0,1] [--repetitions 3] [--only NAME ...] > survey.md

Runs each build/bench/bench_<name> as bench/README.md says (taskset, repetitions, interleaved,
aggregates only), one program after the other, and writes a Markdown table of the figures each
program set beside its baselines in that run: a pair line ("BM_X 1.2 ms against BM_Y 0.5 ms:
2.40x") becomes a row; the other lines of a program's own table are kept as they stand. A program
that fails or skips a benchmark with an error is listed with what it said. A benchmark, not a
test: only the ratios of one program's run mean anything.
"""

import argparse
import os
import re
import subprocess
import sys

PAIR = re.compile(r"^(\S+) ([0-9.]+) (\S+) against (\S+) ([0-9.]+) (\S+): ([0-9.]+)x$")
ESCAPES = re.compile(r"\x1b\[[0-9;]*m")


def table_lines(output):
    """The lines a program prints after Google Benchmark's own report: its table."""
    lines = [ESCAPES.sub("", line).rstrip() for line in output.splitlines()]
    # The report's rows start with a benchmark name and hold its iterations; the table comes after
    # the last of them.
    last = -1
    for i, line in enumerate(lines):
        if re.match(r"^\S+\s+[0-9.]+ \S+\s+[0-9.]+ \S+\s+\d+", line):
            last = i
    return [line for line in lines[last + 1:] if line.strip()]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--cores", default="0,1")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--only", nargs="*", help="program names (without bench_) to run")
    args = parser.parse_args()

    folder = os.path.join(args.build, "bench")
    names = sorted(n[len("bench_"):] for n in os.listdir(folder)
                   if n.startswith("bench_") and os.access(os.path.join(folder, n), os.X_OK)
                   and not n.endswith(".cmake"))
    if args.only:
        names = [n for n in names if n in args.only]
    print("| Program | Benchmark | Baseline | Ours | Baseline | Ratio |")
    print("|---|---|---|---|---|---|")
    for name in names:
        command = ["taskset", "-c", args.cores, os.path.join(folder, "bench_" + name),
                   "--benchmark_repetitions=%d" % args.repetitions, "--benchmark_display_aggregates_only=true",
                   "--benchmark_enable_random_interleaving=true", "--benchmark_color=false"]
        run = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             errors="replace")
        errors = [line for line in run.stdout.splitlines() if "ERROR OCCURRED" in line]
        if run.returncode != 0 or errors:
            said = errors[0].strip() if errors else "exit status %d" % run.returncode
            print("| `%s` | | | | | %s |" % (name, said.replace("|", "/")))
            continue
        shown = name
        for line in table_lines(run.stdout):
            pair = PAIR.match(line.strip())
            if pair:
                ours, baseline = pair.group(1), pair.group(4)
                print("| `%s` | `%s` | `%s` | %s %s | %s %s | %sx |" % (
                    shown, ours, baseline, pair.group(2), pair.group(3), pair.group(5), pair.group(6),
                    pair.group(7)))
            else:
                print("| `%s` | %s | | | | |" % (shown, line.strip().replace("|", "/")))
            shown = ""
        if shown:
            print("| `%s` | (no table) | | | | |" % name)
        sys.stdout.flush()


if __name__ == "__main__":
    main()
