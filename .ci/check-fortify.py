#!/usr/bin/env python3
# Checks that every compile command in a compile_commands.json leaves _FORTIFY_SOURCE at LEVEL:
# the last word that sets or unsets it must set it to LEVEL.
#   .ci/check-fortify.py BUILD/compile_commands.json LEVEL
import json
import shlex
import sys

path, level = sys.argv[1], sys.argv[2]
commands = json.load(open(path))
bad = []
for entry in commands:
    words = entry.get("arguments") or shlex.split(entry["command"])
    settings = [part for word in words for part in word.split(",") if "_FORTIFY_SOURCE" in part]
    if not settings or settings[-1] != f"-D_FORTIFY_SOURCE={level}":
        bad.append(f"{entry['file']}: {' '.join(settings) or 'no _FORTIFY_SOURCE'}")
if not commands or bad:
    print(f"_FORTIFY_SOURCE is not left at {level} in {path}:", *bad, sep="\n  ", file=sys.stderr)
    sys.exit(1)
print(f"{len(commands)} compile commands leave _FORTIFY_SOURCE at {level}")
