#!/usr/bin/env python3
"""Mutation testing of src/: changes one operator or constant at a time, rebuilds, runs the whole
suite, and reports the changes that no test noticed.

    tests/mutate.py [--count N] [--seed S] [--only FILE]

It works on a copy of the last commit (a git worktree in a temporary folder), so the working
tree is never touched. Each mutant costs a build and a run of the suite: about half a minute.
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (pattern, replacements): each match of the pattern may become each replacement.
OPERATORS = [
    (r"<=", ["<"]),
    (r"(?<![<>=!])<(?![<=])", ["<="]),
    (r">=", [">"]),
    (r"(?<![<>=!-])>(?![>=])", [">="]),
    (r"==", ["!="]),
    (r"!=", ["=="]),
    (r"&&", ["||"]),
    (r"\|\|", ["&&"]),
    (r"(?<=\s)\+(?=\s)", ["-"]),
    (r"(?<=\s)-(?=\s)", ["+"]),
    (r"\+\+", ["--"]),
    (r"--", ["++"]),
    (r"\btrue\b", ["false"]),
    (r"\bfalse\b", ["true"]),
    (r"!(?=[A-Za-z_(])", [""]),
    (r"(?<![\w.])\d+(?![\w.])", None),  # a number: one more, one less
]


def in_string(line, pos):
    return line[:pos].count('"') % 2 == 1 or line[:pos].count("'") % 2 == 1


def candidates(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found = []
    for number, line in enumerate(lines):
        code = line.split("//")[0]
        if code.lstrip().startswith("#") or not code.strip():
            continue
        for pattern, replacements in OPERATORS:
            for m in re.finditer(pattern, code):
                if in_string(code, m.start()):
                    continue
                options = replacements
                if options is None:
                    value = int(m.group())
                    options = [str(value + 1)] + ([str(value - 1)] if value > 0 else [])
                for new in options:
                    found.append((path, number, m.start(), m.end(), new))
    return found


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          shell=True).returncode == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=40)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--only", default=None)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="pila-mutate-")
    subprocess.run(["git", "worktree", "add", "--detach", work, "HEAD"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        build = os.path.join(work, "build")
        configure = f"cmake -S . -B {build} -DCMAKE_BUILD_TYPE=Release"
        make = f"cmake --build {build} -j {os.cpu_count()}"
        test = f"ctest --test-dir {build} -j {os.cpu_count()} --timeout 120 --no-tests=error"
        if not (run(configure, work) and run(make, work) and run(test, work)):
            sys.exit("the unmutated tree does not pass its own tests")

        sources = sorted(os.path.join("src", f) for f in os.listdir(os.path.join(work, "src"))
                         if f.endswith(".cpp") and (args.only is None or f == args.only))
        pool = [c for s in sources for c in candidates(os.path.join(work, s))]
        random.Random(args.seed).shuffle(pool)
        killed, survived, stillborn = 0, [], 0
        for path, number, start, end, new in pool[: args.count]:
            with open(path, encoding="utf-8") as f:
                original = f.read()
            lines = original.split("\n")
            old = lines[number][start:end]
            lines[number] = lines[number][:start] + new + lines[number][end:]
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
            where = f"{os.path.relpath(path, work)}:{number + 1}: {old!r} -> {new!r}"
            try:
                if not run(make, work):
                    stillborn += 1
                    verdict = "does not build"
                elif run(test, work):
                    survived.append(where + "    " + lines[number].strip())
                    verdict = "SURVIVED"
                else:
                    killed += 1
                    verdict = "killed"
            finally:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(original)
            print(f"{verdict:15} {where}", flush=True)
        built = killed + len(survived)
        print(f"\n{killed} of {built} mutants that build were killed; {stillborn} did not build")
        for s in survived:
            print("survived: " + s)
    finally:
        subprocess.run(["git", "worktree", "remove", "--force", work], cwd=ROOT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
