#!/usr/bin/env python3
"""Checks an lcov report of src/ against the coverage markers in the sources.

Every line and every branch outcome of src/ that the report measures must be taken, unless an
lcov marker in the source excludes it: LCOV_EXCL_LINE (the line and its branches),
LCOV_EXCL_BR_LINE (the line's branches), or LCOV_EXCL_START to LCOV_EXCL_STOP (every line
between, and their branches). Each marker but STOP must give its reason on the same line, and
the START/STOP pairs must match. Every src/*.cpp must be in the report. A count no run can make,
which is how the report shows a count that went below zero, is a problem too, named with its file
and line. Prints what was taken and what was marked; lists each problem on standard error and
exits 1 if there is any.

Run from the top of the source tree, as .ci/coverage does:
    .ci/coverage_check.py BUILD/coverage.lcov
"""
import glob, os, re, sys

# What the markers exclude, file by file: whole lines (and their branches), and branches alone.
MARKER = re.compile(r"LCOV_EXCL_(LINE|BR_LINE|START|STOP)\b(.*)")
problems = []
# Counts from these up are negative ones as llvm-cov 22's lcov export writes them. A count that
# clang derives by subtraction (the false outcome of a condition, a line after a call, the
# outcome of a switch that no case takes) goes below zero when counters lose updates, as
# processes or threads that add to the same counters without atomic updates do. The export
# writes a line's count as an unsigned 64-bit number, so -n as 2^64 - n, and a branch outcome's
# in the low 32 bits alone, so -n as 2^32 - n. Any count in the upper half of either range is
# taken to be negative: no run of the suite comes near 2^63 lines, and its largest branch count
# is below 2^29. A real branch count of 2^31 or more could not be told
# from a negative one here, so it fails as well, and its message says so.
LINE_LIMIT, BRANCH_LIMIT = 2**63, 2**31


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


def tally(kind, marks, path, number, count, sane, never):
    """Counts a line or branch outcome as marked, or as measured and taken; an untaken one that
    no marker excludes is a problem, `never` saying what was not done."""
    if number in marks:
        marked[kind] += 1
        return
    taken[kind][1] += 1
    if count == 0:
        problems.append(f"{path}:{number}: {never}: {source_line(path, number)}")
    elif sane:
        taken[kind][0] += 1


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
        # A count no run makes fails on a marked line too: the counters lost updates, so no count
        # of the run can be trusted.
        sane = count < LINE_LIMIT
        if not sane:
            problems.append(f"{path}:{number}: line counted {count} times, {count - 2**64} in 64 "
                            f"bits: counters lost updates: {source_line(path, number)}")
        tally("lines", lines, path, number, count, sane, "line never run")
    elif path and record.startswith("BRDA:"):
        number, block, branch, count = record[5:].split(",")
        number, count = int(number), 0 if count == "-" else int(count)
        sane = count < BRANCH_LIMIT
        if not sane:
            problems.append(
                f"{path}:{number}: branch outcome {branch} counted {count} times, "
                f"{count - 2**32} in 32 bits: counters lost updates (or it was taken 2^31 times "
                f"or more, which the export cannot tell from that): {source_line(path, number)}")
        tally("branches", branches, path, number, count, sane, f"branch outcome {branch} never taken")
for path in sorted(set(glob.glob("src/*.cpp")) - seen):
    problems.append(f"{path}: not measured at all")

for what in ("lines", "branches"):
    done, total = taken[what]
    print(f"src/: {done} of {total} {what} taken; {marked[what]} marked and left out")
for problem in problems:
    print(problem, file=sys.stderr)
sys.exit(1 if problems else 0)
