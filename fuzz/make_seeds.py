#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus, fuzz/corpus/: the input of every case in
tests/e2e/sessions.txt, inputs at the boundaries that matter (lines of 103 and 104 bytes,
2147483647 and 2147483648, sums that wrap to each operator entry and to -2147483648), inputs that
work the stack across the edge of each of its blocks, and listings through writers of many
capacities, and runs of repeated lines that fill writers and follow a block's edge.

Each seed starts with the eight bytes that shape the run (see fuzz_console.cpp): the sessions and
the boundaries go round a set of read block sizes and writer capacities, with an empty stack, so
that the corpus splits lines at many offsets from the start; the seeds at the stack's edges and
the writer's limit bring their own. Run it again after changing the sessions; it replaces the
corpus.
"""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
ESCAPES = {"n": b"\n", "r": b"\r", "t": b"\t", "0": b"\0", "\\": b"\\", '"': b'"'}
# The blocks whose start byte 3 can put the stack near: 1 to 8 from the heap, 9 and 10 mapped.
BLOCKS = range(1, 11)
FAILS = 0x80  # in byte 0: reading fails with EIO after the input


def header(reads=0, capacity=0, block=0, offset=0, climb=0, repeats=0, unit=0):
    """The eight bytes that shape a run: the most bytes one read takes (0 for the whole buffer,
    with FAILS for a read that fails at the end), the writer's capacity (0 for the whole 64 KiB),
    with a block from 1 to 10, the stack put `offset` entries from where that block begins, after
    a climb of `climb` entries past that point and back; and the first `unit` lines (0 for one)
    read 1 + repeats * repeats times."""
    return bytes([reads, capacity & 0xFF, capacity >> 8, block, offset & 0xFF, climb, repeats,
                  unit])


# (byte 0, capacity): read block size, with FAILS for a read that fails at the end; writer size.
SHAPES = [(0, 0), (1, 0), (2, 12), (7, 13), (103 & 0x7F, 64), (104 & 0x7F, 0), (FAILS, 0),
          (FAILS | 3, 20), (50, 255), (127, 12)]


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
        b"214w483647\n" + b"0" * 22 + b"\np\nx\n", header(reads=1))


def edge_inputs():
    """The stack's blocks, each seed near where one begins, in reads and writers of many sizes."""
    for block in BLOCKS:
        reads, capacity = SHAPES[block % len(SHAPES)]
        # Two below the edge: three pushes put the top entry in the block's first node; a
        # deletion empties the block, which becomes the spare, and another takes it and empties
        # it again; two pushes take it once more, and an addition and a swap give its first node
        # back and take it again.
        yield f"across the start of block {block}, back below it and into it again as the spare", (
            b"7\n8\n9\np\nd\ne\nd\ne\n5\n6\n+\ne\ns\ne\np\n",
            header(reads, capacity, block, -2))
        # The run begins with the block as the spare: the stack went two past the edge and came
        # back three below it. Every operator then works on either side of the edge.
        yield f"block {block} left as the spare by the climb, every operator across its start", (
            b"1\n2\n3\n4\n^\ne\n|\ne\n&\ne\n4000000000\n11\nd\ne\np\n",
            header(SHAPES[(block + 3) % len(SHAPES)][0], 12 + block, block, -3, 5))


def writer_inputs():
    """The writer's limit at every kind of output: number lines of every width, operator entries,
    messages and prompts, first through small writers, then through the whole 64 KiB."""
    mix = (b"2147483647\n1000000000\n123456789\n12345\n+\ne\nq\n99999999999\n&\n7\n" * 3
           + b"p\n" + b"\n" * 70 + b"s\ne\n^\ne\ne\nd\ne\np\n")
    # 150 entries beneath, whose listing is 300 bytes; the largest writers list deeper stacks.
    for capacity, block, offset in ((12, 1, -102), (13, 1, -102), (14, 1, -102), (15, 1, -102),
                                    (17, 1, -102), (23, 1, -102), (62, 1, -102), (63, 1, -102),
                                    (64, 1, -102), (65, 1, -102), (127, 1, -102), (128, 1, -102),
                                    (129, 1, -102), (255, 1, -102), (256, 2, -100),
                                    (4096, 4, -100)):
        yield f"a listing near the start of block {block} through a writer of {capacity} bytes", (
            mix, header(capacity=capacity, block=block, offset=offset))
    # With 8-byte pointers block 7 begins after 32,484 entries: the prompts of 32,611 pushes take
    # 65,222 bytes, 314 short of the whole writer's limit; those of 32,604, 65,208; those of
    # 32,584, 65,168.
    yield "the whole writer meets its limit within a message, after the pushes to block 7", (
        b"q\n" * 20 + b"1\n2\n+\ne\np\n", header(block=7, offset=127))
    yield "the whole writer meets its limit within the prompts of blank lines", (
        b"q\n" * 12 + b"\n" * 70 + b"p\n", header(block=7, offset=120))
    yield "the whole writer meets its limit within a listing, after the pushes to block 7", (
        mix, header(block=7, offset=100))
    yield "a writer one byte short of the whole buffer, after the pushes to block 7", (
        mix, header(capacity=0xFFFF, block=7, offset=127))


def repeat_inputs():
    """Runs of equal lines, a few bytes of input each: writers filled whole, prompts of lines of
    64 bytes (one to a window of the read buffer) after a nearly full writer, and hundreds of
    pushes and pops after a block's edge."""
    # 2,602 messages of 26 bytes, 67,652 in all; 33,125 blank lines' prompts, 66,250.
    yield "the whole writer filled by the messages of repeated lines", (
        b"q\n7\np\n", header(repeats=51))
    yield "the whole writer filled by the prompts of repeated blank lines", (
        b"\n7\np\n", header(repeats=182))
    line64 = b" " * 63 + b"\n"
    yield "repeated lines of 64 bytes after the pushes to block 7 nearly fill the whole writer", (
        line64 + b"7\np\n", header(block=7, offset=127, repeats=9))
    for capacity in (12, 100, 129, 255):
        yield f"repeated lines of 64 bytes through a writer of {capacity} bytes", (
            line64 + b"q\n" + b"7\n", header(capacity=capacity, repeats=9))
    yield "repeated over-long lines through a writer of 200 bytes", (
        b"7" * 130 + b"\np\n", header(capacity=200, repeats=12))
    for block in (1, 2, 3):
        # 530 pushes from two below the edge, then 530 pops back below it, and a listing.
        yield f"hundreds of pushes past the start of block {block}", (
            b"5\n+\ne\ns\ne\np\n", header(block=block, offset=-2, repeats=23))
        yield f"hundreds of deletions back across the start of block {block}", (
            b"d\ne\n1\n2\n+\ne\np\n", header(block=block, offset=127, repeats=15, unit=2))


def main():
    corpus = ROOT / "fuzz" / "corpus"
    corpus.mkdir(exist_ok=True)
    for old in corpus.iterdir():
        old.unlink()
    seeds = (list(session_inputs()) + list(boundary_inputs()) + list(edge_inputs())
             + list(writer_inputs()) + list(repeat_inputs()))
    for index, (name, data) in enumerate(seeds):
        # A seed may bring the shape of its run with it; the others have an empty stack.
        if not isinstance(data, tuple):
            data = (data, header(*SHAPES[index % len(SHAPES)]))
        data, shape = data
        if len(data) > 4096:
            continue  # the fuzzer's inputs are a few kilobytes at most
        slug = re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")[:100]
        (corpus / slug).write_bytes(shape + data)


if __name__ == "__main__":
    main()
