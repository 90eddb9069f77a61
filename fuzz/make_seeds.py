#!/usr/bin/env python3
"""Writes the input of every case in tests/sessions.txt to fuzz/corpus/, one file a case.

Run it again after adding sessions; the file names are the cases' line numbers, so a rerun
replaces the seeds rather than piling up new ones.
"""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
ESCAPES = {"n": b"\n", "r": b"\r", "t": b"\t", "0": b"\0", "\\": b"\\", '"': b'"'}


def unquote(text):
    body = text[text.index('"') + 1 : text.rindex('"')]
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("latin-1")
        elif body[i + 1] == "x":
            out.append(int(body[i + 2 : i + 4], 16))
            i += 2
        else:
            out += ESCAPES[body[i + 1]]
            i += 1
        i += 1
    return bytes(out)


def main():
    corpus = ROOT / "fuzz" / "corpus"
    corpus.mkdir(exist_ok=True)
    for old in corpus.glob("session-*"):
        old.unlink()
    name, data = None, b""
    lines = (ROOT / "tests" / "sessions.txt").read_text(encoding="latin-1").splitlines()
    for number, line in enumerate(lines + ["case end"], start=1):
        if line.startswith("case "):
            # Seeds stay small: the fuzzer's inputs are a few kilobytes at most.
            if name is not None and len(data) <= 4096:
                (corpus / name).write_bytes(data)
            name, data = f"session-{number:04d}", b""
        elif line.startswith("in "):
            repeat = re.match(r"in (\d+) \* ", line)
            data += unquote(line) * (int(repeat.group(1)) if repeat else 1)


if __name__ == "__main__":
    main()
