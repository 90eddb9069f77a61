#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus, fuzz/corpus/: the input of every case in
tests/e2e/sessions.txt, and inputs at the boundaries that matter (lines of 103 and 104 bytes,
2147483647 and 2147483648, sums that wrap to each operator entry and to -2147483648).

Each seed starts with the two bytes that shape the streams (see fuzz_console.cpp): the seeds go
round a set of read block sizes and buffer sizes, so that the corpus splits lines at many
offsets from the start. Run it again after changing the sessions; it replaces the corpus.
"""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
ESCAPES = {"n": b"\n", "r": b"\r", "t": b"\t", "0": b"\0", "\\": b"\\", '"': b'"'}
# (byte 0, byte 1): read block size, with bit 7 for a read that fails at the end; buffer size.
SHAPES = [(0, 0), (1, 0), (2, 12), (7, 13), (103 & 0x7F, 64), (104 & 0x7F, 0), (0x80, 0),
          (0x80 | 3, 20), (50, 255), (127, 12)]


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


def session_inputs():
    name, data = None, b""
    lines = (ROOT / "tests" / "e2e" / "sessions.txt").read_text(encoding="latin-1").splitlines()
    for line in lines + ["case end"]:
        if line.startswith("case "):
            if name is not None:
                yield name, data
            name, data = line[5:], b""
        elif line.startswith("in "):
            repeat = re.match(r"in (\d+) \* ", line)
            data += unquote(line) * (int(repeat.group(1)) if repeat else 1)


def boundary_inputs():
    yield "103 digits", b"1" * 103 + b"\np\n"
    yield "104 digits", b"1" * 104 + b"\np\n"
    yield "103 spaces then x", b" " * 103 + b"x\n"
    yield "104 spaces", b" " * 104 + b"\np\n"
    yield "zero byte as the 103rd", b"5" * 102 + b"\0" + b"7" * 10 + b"\np\n"
    yield "zero byte as the 104th", b"5" * 103 + b"\0x\np\n"
    yield "largest and one beyond", b"2147483647\n2147483648\n002147483647\np\n"
    yield "wrap to the most negative", b"2147483647\n1\n+\ne\np\ne\np\n"
    for op in "+&|^sd":
        other = 2**32 - ord(op) - 2147483647
        yield f"wrap to {op}", b"9\n8\n2147483647\n%d\n+\ne\np\ne\np\n" % other
    # Read a byte at a time, the zeros are gathered after a longer line: counting them must stop
    # at the line's end, not at the first byte that is no zero.
    yield "leading zeros of a line gathered across reads", (
        b"214w483647\n" + b"0" * 22 + b"\np\nx\n", (1, 0))


def main():
    corpus = ROOT / "fuzz" / "corpus"
    corpus.mkdir(exist_ok=True)
    for old in corpus.iterdir():
        old.unlink()
    seeds = list(session_inputs()) + list(boundary_inputs())
    for index, (name, data) in enumerate(seeds):
        # A seed may bring the shape of its streams with it.
        data, shape = data if isinstance(data, tuple) else (data, SHAPES[index % len(SHAPES)])
        if len(data) > 4096:
            continue  # the fuzzer's inputs are a few kilobytes at most
        slug = re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")[:100]
        shape = bytes(shape)
        (corpus / slug).write_bytes(shape + data)


if __name__ == "__main__":
    main()
