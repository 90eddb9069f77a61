// Fuzz target: the real loop against the reference model of tests/support/model.h.
//
// The first six bytes of a fuzz input shape the run; the rest is the input's own lines.
//   byte 0:    bits 0-6, the most bytes one read takes (0 for the reader's whole buffer), so that
//              lines straddle reads at every offset; bit 7, reading fails with EIO after the input
//              instead of reporting its end.
//   bytes 1-2: the writer's capacity, low byte first: 0 for the whole buffer, and at least the
//              longest number line, so that the writer's limit meets every kind of output at every
//              place.
//   byte 3:    a value b from 1 to 10 puts the stack near the edge where block b begins (block 0
//              being the first: blocks 1 to 8 come from the heap, 9 and 10 are the first two mapped
//              ones); any other value leaves the stack empty, and bytes 4 and 5 unused.
//   byte 4:    how far from that edge, -128 to 127 entries (as a signed byte).
//   byte 5:    how far past that point the stack first climbs, 0 to 255 entries, before coming
//              back down to it: so a block emptied on the way down may be the spare one.
// Near an edge, the console reads generated lines before the input's own: the pushes, then, for
// the climb, pops (alternately "d", "e" and "+", "e"). The model reads the same lines, so their
// prompts and every listing of the deep stack are compared too.
//
// The output must be the model's, byte for byte, and the run must end as the model's does. Every
// flush is compared as it comes, so a run that writes more than the model, or writes on without
// end, stops at its first wrong byte; and no flush may exceed the writer's capacity and its slack.
// Any difference aborts with where it lies shown. The sanitizers catch the rest: crashes,
// undefined behaviour and leaks (a run that leaves a node allocated is a finding).
//
// A run near an edge handles up to a quarter of a million entries, the work of thousands of
// shallow runs, so the mutator below keeps such runs rare, and the deeper the rarer (see
// LLVMFuzzerCustomMutator and fuzz/README.md).
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "model.h"
#include "reader.h"
#include "stack_blocks.h"
#include "writer.h"

namespace {

// The edges byte 3 chooses among: where each block from the second to the eleventh begins, the
// last of them where the first mapped block is full.
constexpr std::size_t kEdgeCount = 10;
constexpr std::size_t kHeaderBytes = 6;
constexpr std::size_t kLargestOffset = 127;
constexpr std::size_t kLargestClimb = 255;

// A listing of the deepest stack costs as much as the run that built it: a run near an edge may
// list at most this many entries in all (counting each 'p' byte of its input as a listing), or it
// is skipped, so that no input can make the fuzzer list 260,000 entries hundreds of times a run.
constexpr std::size_t kMostEntriesListed = std::size_t{1} << 20;

// The mutator's budget: a mutant may make the run handle n entries beyond its own lines with the
// chance kBudgetEntries / n (see LLVMFuzzerCustomMutator).
constexpr double kBudgetEntries = 300;

// Where blocks 1 to kEdgeCount begin, for this build's pointers.
const std::vector<std::size_t>& edges() {
  static const std::vector<std::size_t> starts = blockStarts(sizeof(void*), kEdgeCount);
  return starts;
}

// How one run is shaped, from the input's first bytes.
struct Shape {
  std::size_t blockSize;  // the most bytes one read takes
  bool readFails;
  std::size_t capacity;  // the writer's
  std::size_t depth;     // entries pushed before the input's own lines
  std::size_t climb;     // entries pushed past `depth` and popped again before them
};

Shape shapeOf(const std::uint8_t* header) {
  Shape shape{};
  shape.blockSize = header[0] & 0x7f;
  if (shape.blockSize == 0) shape.blockSize = pila::kReadBufferSize;
  shape.readFails = (header[0] & 0x80) != 0;
  const std::size_t capacity = header[1] | std::size_t{header[2]} << 8;
  shape.capacity = capacity == 0
                       ? pila::kWriteBufferSize
                       : std::clamp(capacity, pila::kLongestNumberLine, pila::kWriteBufferSize);
  if (header[3] >= 1 && header[3] <= kEdgeCount) {
    const auto offset = static_cast<std::int8_t>(header[4]);
    shape.depth = edges()[header[3] - 1] + static_cast<std::size_t>(offset);
    shape.climb = header[5];
  }
  return shape;
}

// Returns the entries that a run of `ownLines`, so shaped, lists in all, at most: each 'p' byte
// may be a listing, of the entries pushed first and of one for each byte of its own lines.
std::size_t mostEntriesListed(const Shape& shape, std::string_view ownLines) {
  const auto listings = static_cast<std::size_t>(std::count(ownLines.begin(), ownLines.end(), 'p'));
  return listings * (shape.depth + ownLines.size());
}

// Returns the entries that a run of `ownLines`, so shaped, handles beyond what its own lines push:
// the generated lines, and its listings at most.
std::size_t deepWork(const Shape& shape, std::string_view ownLines) {
  return shape.depth + 2 * shape.climb + mostEntriesListed(shape, ownLines);
}

// What is checked as pila's output comes: the model's output, and pila's so far.
struct Comparison {
  const Shape* shape;
  std::string_view ownLines;  // the input's own lines, without the generated ones
  const ModelRun* expected;
  std::string output;
};

// Prints `bytes` with what is not printable escaped, as a C string would be written.
void show(const char* label, std::string_view bytes) {
  std::fprintf(stderr, "%s (%zu bytes): \"", label, bytes.size());
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      std::fputs("\\n", stderr);
    } else if (c == '"' || c == '\\') {
      std::fprintf(stderr, "\\%c", c);
    } else if (u < 32 || u >= 127) {
      std::fprintf(stderr, "\\x%02x", u);
    } else {
      std::fputc(c, stderr);
    }
  }
  std::fputs("\"\n", stderr);
}

[[noreturn]] void reportAndAbort(const Comparison& c, const char* what) {
  const Shape& s = *c.shape;
  std::fprintf(stderr,
               "pila and the model differ: %s\nreads of %zu bytes%s, writer of %zu bytes, "
               "%zu entries pushed first (after a climb of %zu)\n",
               what, s.blockSize, s.readFails ? ", failing at the end" : "", s.capacity, s.depth,
               s.climb);
  show("the input's own lines", c.ownLines);
  const std::string_view got = c.output;
  const std::string_view want = c.expected->out;
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  // Of long outputs, the bytes around the first difference, or around the end of pila's.
  const std::size_t from = at < 200 ? 0 : at - 200;
  if (at == got.size()) {
    std::fprintf(stderr, "pila's %zu bytes so far are the model's first; from byte %zu:\n", at,
                 from);
  } else {
    std::fprintf(stderr, "the outputs differ from byte %zu on; from byte %zu:\n", at, from);
  }
  show("pila ", got.substr(std::min(from, got.size()), 400));
  show("model", want.substr(std::min(from, want.size()), 400));
  std::abort();
}

void compareFlush(void* to, const char* bytes, std::size_t count) {
  auto& c = *static_cast<Comparison*>(to);
  const std::size_t at = c.output.size();
  c.output.append(bytes, count);
  const std::string_view want = c.expected->out;
  if (at + count > want.size() || want.compare(at, count, bytes, count) != 0) {
    reportAndAbort(c, "pila wrote bytes the model did not");
  }
  if (count > c.shape->capacity + pila::kWriteSlack) {
    reportAndAbort(c, "a flush exceeded the writer's capacity and its slack");
  }
}

bool sameEnd(pila::RunEnd end, ModelEnd expected) {
  switch (expected) {
    case ModelEnd::Exit:
      return end == pila::RunEnd::Exit;
    case ModelEnd::EndOfInput:
      return end == pila::RunEnd::EndOfInput;
    case ModelEnd::ReadFailure:
      return end == pila::RunEnd::ReadFailure;
  }
  return false;
}

// The generated lines of the deepest prefix, one push each: the digits in turn, so that a listing
// shows the order of the entries.
std::string makePushes(std::size_t count) {
  std::string pushes;
  pushes.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    pushes += static_cast<char>('0' + i % 10);
    pushes += '\n';
  }
  return pushes;
}

}  // namespace

// Inputs of at most 512 bytes, unless -max_len says otherwise: lines longer than 103 bytes are all
// alike, and 512 bytes hold four of them, or a hundred short lines split across reads of
// every size; a deep stack comes from the first bytes, not from the length. Longer inputs only
// slow the search down (see fuzz/README.md). A run that takes more than 30 seconds is a finding, a
// loop without end most likely: the slowest a correct pila takes is about a second (three listings
// of the deepest stack through a writer of 12 bytes, its lines read a byte at a time).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args;
  static char maxLen[] = "-max_len=512";
  static char timeout[] = "-timeout=30";
  args.assign(*argv, *argv + *argc);
  bool hasMaxLen = false;
  bool hasTimeout = false;
  for (int i = 1; i < *argc; ++i) {
    const std::string_view arg((*argv)[i]);
    hasMaxLen = hasMaxLen || arg.starts_with("-max_len=");
    hasTimeout = hasTimeout || arg.starts_with("-timeout=");
  }
  if (!hasMaxLen) args.push_back(maxLen);
  if (!hasTimeout) args.push_back(timeout);
  *argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes) return 0;
  static const std::string pushes = makePushes(edges().back() + kLargestOffset + kLargestClimb);
  const Shape shape = shapeOf(data);
  const std::string_view ownLines(reinterpret_cast<const char*>(data) + kHeaderBytes,
                                  size - kHeaderBytes);
  if (shape.depth > 0 && mostEntriesListed(shape, ownLines) > kMostEntriesListed) return 0;

  // Made once: on the stack or the heap, blocks this large cost the sanitizers a sweep of their
  // shadow memory on every run. openStringReader and openDrainWriter set every field anew, and
  // the strings keep their capacity.
  static pila::Reader in;
  static pila::Writer out;
  static std::string input;
  static ModelRun expected;
  static Comparison comparison;
  input.assign(pushes, 0, 2 * (shape.depth + shape.climb));
  for (std::size_t i = 0; i < shape.climb; ++i) input += i % 2 == 0 ? "d\ne\n" : "+\ne\n";
  input += ownLines;

  runModel(input, shape.readFails, expected);
  comparison.shape = &shape;
  comparison.ownLines = ownLines;
  comparison.expected = &expected;
  comparison.output.clear();
  pila::openStringReader(in, input, shape.blockSize, shape.readFails ? EIO : 0);
  pila::openDrainWriter(out, compareFlush, &comparison, shape.capacity);
  const pila::RunEnd end = pila::runConsole(in, out);
  pila::flush(out);
  if (comparison.output.size() != expected.out.size()) {
    reportAndAbort(comparison, "pila wrote less than the model");
  }
  if (!sameEnd(end, expected.end)) {
    std::fprintf(stderr, "run ended as %d, the model's as %d\n", static_cast<int>(end),
                 static_cast<int>(expected.end));
    reportAndAbort(comparison, "the run ended otherwise");
  }
  return 0;
}

// libFuzzer's own mutations, for the custom mutator to call.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// Mutates as libFuzzer would, then keeps the runs near the edges in check. Left to libFuzzer, the
// inputs that put the stack there join the corpus as readily as any (each deep run has hit counts
// of its own), and a run at the deepest edge costs as much as 3,000 shallow ones: they took 95% of
// the time, and the fuzzer managed 430 runs a second. So each mutant draws a budget, at least
// kBudgetEntries and beyond n entries with the chance kBudgetEntries / n; one whose run would
// handle more entries than that beyond its own lines (deepWork) is moved to the next edge down,
// and so on, down to the empty stack if need be. Every edge past kBudgetEntries then gets about
// the same share of the time, the mutants of a deep input mostly try its lines at shallower edges,
// and the deep runs together take about a third of the time (fuzz/README.md has the figures).
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (size < kHeaderBytes) return size;
  // libFuzzer's seed is random; mixed (MurmurHash3's finaliser), it is a fraction in (0, 1].
  std::uint32_t x = seed;
  x ^= x >> 16;
  x *= 0x85ebca6bu;
  x ^= x >> 13;
  x *= 0xc2b2ae35u;
  x ^= x >> 16;
  const double budget = kBudgetEntries * 4294967296.0 / (static_cast<double>(x) + 1);
  const std::string_view ownLines(reinterpret_cast<const char*>(data) + kHeaderBytes,
                                  size - kHeaderBytes);
  while (data[3] >= 1 && data[3] <= kEdgeCount &&
         static_cast<double>(deepWork(shapeOf(data), ownLines)) > budget) {
    --data[3];
  }
  return size;
}
