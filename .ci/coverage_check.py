#!/usr/bin/env python3
"""Checks an lcov report of src/ against the coverage markers in the sources.

Every line and every branch outcome of src/ that the report measures must be taken, unless an
lcov marker in the source excludes it: LCOV_EXCL_LINE (the line and its branches),
LCOV_EXCL_BR_LINE (the line's branches), or LCOV_EXCL_START to LCOV_EXCL_STOP (every line
between, and their branches). Each marker but STOP must give its reason on the same line, and
the START/STOP pairs must match. Every src/*.cpp must be in the report. Prints what was taken and
what was marked; lists each problem on standard error and exits 1 if there is any.

Run from the top of the source tree, as .ci/coverage does:
    .ci/coverage_check.py BUILD/coverage.lcov
"""
import glob, os, re, sys

# What the markers exclude, file by file: whole lines (and their branches), and branches alone.
MARKER = re.compile(r"LCOV_EXCL_(LINE|BR_LINE|START|STOP)\b(.*)")
problems = []


def excluded(path):
    lines, branches, start = set(), set(), None
    with open(path, encoding="utf-8") as source:
        for number, text in enumerate(source, 1):
            for kind, rest in MARKER.findall(text):
                if kind != "STOP" and not re.search(r"\w", rest):
                    problems.append(f"{path}:{number}: LCOV_EXCL_{kind} without its reason")
                if kind == "LINE":
                    lines.add(number)
                elif kind == "BR_LINE":
                    branches.add(number)
                elif kind == "START":
                    if start is not None:
                        problems.append(f"{path}:{number}: LCOV_EXCL_START inside another")
                    start = number
                elif start is None:
                    problems.append(f"{path}:{number}: LCOV_EXCL_STOP without a start")
                else:
                    lines.update(range(start, number + 1))
                    start = None
    if start is not None:
        problems.append(f"{path}:{start}: LCOV_EXCL_START without a stop")
    return lines, branches | lines


def source_line(path, number):
    with open(path, encoding="utf-8") as source:
        return source.read().splitlines()[number - 1].strip()


taken = {"lines": [0, 0], "branches": [0, 0]}  # [taken, measured], markers left out
marked = {"lines": 0, "branches": 0}
seen = set()
path = None
for record in open(sys.argv[1], encoding="utf-8"):
    record = record.strip()
    if record.startswith("SF:"):
        path = os.path.relpath(record[3:])
        if not path.startswith("src/"):
            path = None
            continue
        seen.add(path)
        lines, branches = excluded(path)
    elif path and record.startswith("DA:"):
        number, count = map(int, record[3:].split(",")[:2])
        if number in lines:
            marked["lines"] += 1
            continue
        taken["lines"][1] += 1
        if count > 0:
            taken["lines"][0] += 1
        else:
            problems.append(f"{path}:{number}: line never run: {source_line(path, number)}")
    elif path and record.startswith("BRDA:"):
        number, block, branch, count = record[5:].split(",")
        number = int(number)
        if number in branches:
            marked["branches"] += 1
            continue
        taken["branches"][1] += 1
        if count not in ("-", "0"):
            taken["branches"][0] += 1
        else:
            problems.append(
                f"{path}:{number}: branch outcome {branch} never taken: {source_line(path, number)}")
for path in sorted(set(glob.glob("src/*.cpp")) - seen):
    problems.append(f"{path}: not measured at all")

for what in ("lines", "branches"):
    done, total = taken[what]
    print(f"src/: {done} of {total} {what} taken; {marked[what]} marked and left out")
for problem in problems:
    print(problem, file=sys.stderr)
sys.exit(1 if problems else 0)
