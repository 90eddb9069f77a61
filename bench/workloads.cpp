// Writes one benchmark workload to standard output, the same bytes for the same arguments.
//
//   workloads sum N        1, then N times the lines 1, +, e; then p and x
//   workloads sum-dc N     the same sum for dc: 1, then N times 1 and +; then p
//   workloads deep N       N numbers below 2^31, some with leading spaces; then p and x
//   workloads deep-dc N    the same numbers for dc; then f
//   workloads mix N        N cycles of AND, OR, XOR, swap and delete on a shallow stack; then x
//   workloads errors N     N cycles of invalid lines and operators missing operands; then x
//   workloads mixed LINES  about LINES lines: numbers, operators, e and p on a small stack, and a
//                          few errors, in cycles of 24 lines; then x
//   workloads long BYTES   one line of BYTES bytes, then p and x
//   workloads short        ten ordinary lines
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Collects output in large blocks; stdio's per-call overhead would dominate at these sizes.
struct Out {
  std::string block;
};

void emit(Out& out, std::string_view bytes) {
  out.block += bytes;
  if (out.block.size() >= (1 << 20)) {
    std::fwrite(out.block.data(), 1, out.block.size(), stdout);
    out.block.clear();
  }
}

void finish(Out& out) {
  std::fwrite(out.block.data(), 1, out.block.size(), stdout);
  std::fflush(stdout);
}

// The i-th number of the deep stack: spread over [0, 2^31) by a fixed multiplier, with 0 to 2
// leading spaces.
void emitDeepNumber(Out& out, std::uint64_t i) {
  const std::uint64_t value = (i * 2654435761u + 12345) % 2147483648u;
  emit(out, std::string_view("  ", i % 3));
  emit(out, std::to_string(value));
  emit(out, "\n");
}

int usage() {
  std::fputs(
      "usage: workloads sum|sum-dc|deep|deep-dc|mix|errors N | mixed LINES | long BYTES | short\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view kind = argv[1];
  const std::uint64_t n = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0;
  Out out;
  if (kind == "sum" || kind == "sum-dc") {
    const bool dc = kind == "sum-dc";
    emit(out, "1\n");
    for (std::uint64_t i = 0; i < n; ++i) emit(out, dc ? "1\n+\n" : "1\n+\ne\n");
    emit(out, dc ? "p\n" : "p\nx\n");
  } else if (kind == "deep" || kind == "deep-dc") {
    for (std::uint64_t i = 0; i < n; ++i) emitDeepNumber(out, i);
    emit(out, kind == "deep-dc" ? "f\n" : "p\nx\n");
  } else if (kind == "mix") {
    // Each cycle leaves the stack as it found it: 12 10 & -> 8, 7 | -> 15, 5 ^ -> 10, 3 s -> 3 10,
    // then two deletes.
    for (std::uint64_t i = 0; i < n; ++i) {
      emit(out, "12\n10\n&\ne\n7\n|\ne\n5\n^\ne\n3\ns\ne\nd\ne\nd\ne\n");
    }
    emit(out, "p\nx\n");
  } else if (kind == "errors") {
    // Invalid lines of every kind, an out-of-range number, e on an empty stack, then operators
    // without operands, cleared away again by two deletes.
    for (std::uint64_t i = 0; i < n; ++i) {
      emit(out, "q\n-5\n4a\n1 2\n\t\n1\r\n++\nep\n99999999999\ne\n+\ne\ns\ne\nd\ne\nd\ne\n");
    }
    emit(out, "p\nx\n");
  } else if (kind == "mixed") {
    // Each cycle leaves the stack empty: 12 10 & -> 8, listed; 7 | -> 15, 5 ^ -> 10, listed;
    // 3 s -> 10 3, two deletes; then an invalid line, and + without operands, deleted again.
    for (std::uint64_t i = 0; i < n / 24; ++i) {
      emit(out, "12\n10\n&\ne\np\n7\n|\ne\n5\n^\ne\np\n3\ns\ne\nd\ne\nd\ne\nq\n+\ne\nd\ne\n");
    }
    emit(out, "p\nx\n");
  } else if (kind == "long") {
    const std::string chunk(1 << 20, '7');
    for (std::uint64_t left = n; left > 0;) {
      const std::uint64_t step = left < chunk.size() ? left : chunk.size();
      emit(out, std::string_view(chunk.data(), step));
      left -= step;
    }
    emit(out, "\np\nx\n");
  } else if (kind == "short") {
    emit(out, "3\n4\n+\ne\np\n5\n&\ne\np\nx\n");
  } else {
    return usage();
  }
  finish(out);
  return 0;
}
