// Fuzz target: the real loop against the reference model of tests/support/model.h.
//
// The first eight bytes of a fuzz input shape the run; the rest is the input's own lines.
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
//   byte 6:    a value r repeats the first of the input's own lines, or the first n (byte 7), 1 + r
//   * r
//              times in all, up to 65,026: so that a writer of any size fills, a block's edge is
//              followed by hundreds of pushes, and runs of equal lines are a few bytes of input.
//   byte 7:    how many of the input's own lines byte 6 repeats (0 for one); fewer if it has fewer.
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
// A run near an edge handles up to a quarter of a million entries, and a repeated line may make
// its input megabytes long: the work of thousands of shallow runs, so the mutator below keeps such
// runs rare, and the dearer the rarer (see LLVMFuzzerCustomMutator and fuzz/README.md).
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console_run.h"
#include "model.h"
#include "reader.h"
#include "stack_blocks.h"
#include "writer.h"

namespace {

// The edges byte 3 chooses among: where each block from the second to the eleventh begins, the
// last of them where the first mapped block is full.
constexpr std::size_t kEdgeCount = 10;
constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kLargestOffset = 127;
constexpr std::size_t kLargestClimb = 255;

// A listing of the deepest stack costs as much as the run that built it: a run near an edge may
// list at most this many entries in all (counting each 'p' byte of its input as a listing), or it
// is skipped, so that no input can make the fuzzer list 260,000 entries hundreds of times a run.
constexpr std::size_t kMostEntriesListed = std::size_t{1} << 20;

// The repeats of byte 6 make at most this many bytes (or one unit, if it is longer): enough to fill
// the whole writer many times over, or to push half a million entries, in under a second.
constexpr std::size_t kMostRepeatedBytes = std::size_t{1} << 20;

// The mutator's budget: a mutant may make the run handle n entries beyond its own lines with the
// chance kBudgetEntries / n, and n more by its repeats with the chance kBudgetEntries / 10 / n
// (see LLVMFuzzerCustomMutator).
constexpr double kBudgetEntries = 300;
constexpr double kRepeatShare = 10;

// Where blocks 1 to kEdgeCount begin, for this build's pointers.
const std::vector<std::size_t>& edges() {
  static const std::vector<std::size_t> starts = blockStarts(sizeof(void*), kEdgeCount);
  return starts;
}

// How one run is shaped, from the input's first bytes.
struct Shape {
  std::size_t blockSize;  // the most bytes one read takes
  bool readFails;
  std::size_t capacity;   // the writer's
  std::size_t depth;      // entries pushed before the input's own lines
  std::size_t climb;      // entries pushed past `depth` and popped again before them
  std::size_t repeats;    // how many times the unit of the input's own lines is read in all
  std::size_t unitLines;  // how many of the input's own lines make the unit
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
  shape.repeats = 1 + std::size_t{header[6]} * header[6];
  shape.unitLines = header[7] == 0 ? 1 : header[7];
  return shape;
}

// The input's own lines: a unit, read `repeats` times, and the rest, read once.
struct OwnLines {
  std::string_view unit;
  std::string_view rest;
  std::size_t repeats;
};

OwnLines ownLinesOf(const Shape& shape, std::string_view lines) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < shape.unitLines && end < lines.size(); ++i) {
    const std::size_t newline = lines.find('\n', end);
    end = newline == std::string_view::npos ? lines.size() : newline + 1;
  }
  const std::string_view unit = lines.substr(0, end);
  const std::size_t most =
      unit.empty() ? 1 : std::max<std::size_t>(1, kMostRepeatedBytes / unit.size());
  return {unit, lines.substr(end), std::min(shape.repeats, most)};
}

// The bytes of the input's own lines as the console reads them.
std::size_t sizeOf(const OwnLines& own) { return own.unit.size() * own.repeats + own.rest.size(); }

std::size_t countOf(const OwnLines& own, char c) {
  return static_cast<std::size_t>(std::count(own.unit.begin(), own.unit.end(), c)) * own.repeats +
         static_cast<std::size_t>(std::count(own.rest.begin(), own.rest.end(), c));
}

// Returns the entries that a run of `own` lines, so shaped, lists in all, at most: each 'p' byte
// may be a listing, of the entries pushed first and of one for each byte of its own lines.
std::size_t mostEntriesListed(const Shape& shape, const OwnLines& own) {
  return countOf(own, 'p') * (shape.depth + sizeOf(own));
}

// Returns the work of a run of `own` lines, so shaped, beyond a run of its input's bytes read once,
// in entries: the generated lines, the repeated ones (a line of up to 16 bytes costing about an
// entry) and its listings at most.
std::size_t deepWork(const Shape& shape, const OwnLines& own) {
  const std::size_t repeated = (own.repeats - 1) * (1 + own.unit.size() / 16);
  return shape.depth + 2 * shape.climb + repeated + mostEntriesListed(shape, own);
}

// What is checked as pila's output comes, besides the run: its shape and the input's own lines.
struct Comparison {
  const Shape* shape;
  std::string_view ownLines;  // the input's own lines, without the generated ones or the repeats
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

[[noreturn]] void reportAndAbort(const ConsoleRun& run, const char* what) {
  const auto& c = *static_cast<const Comparison*>(run.context);
  const Shape& s = *c.shape;
  std::fprintf(stderr,
               "pila and the model differ: %s\nreads of %zu bytes%s, writer of %zu bytes, "
               "%zu entries pushed first (after a climb of %zu), the first %zu of its own lines "
               "read %zu times\n",
               what, s.blockSize, s.readFails ? ", failing at the end" : "", s.capacity, s.depth,
               s.climb, s.unitLines, s.repeats);
  show("the input's own lines", c.ownLines);
  const std::string_view got = run.output;
  const std::string_view want = run.expected.out;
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

// Checks each flush as it comes: a run that writes more than the model, or writes on without end,
// stops at its first wrong byte.
void compareFlush(const ConsoleRun& run, std::size_t count) {
  const auto& c = *static_cast<const Comparison*>(run.context);
  const std::size_t at = run.output.size() - count;
  const std::string_view want = run.expected.out;
  if (at + count > want.size() || want.compare(at, count, run.output.data() + at, count) != 0) {
    reportAndAbort(run, "pila wrote bytes the model did not");
  }
  if (count > c.shape->capacity + pila::kWriteSlack) {
    reportAndAbort(run, "a flush exceeded the writer's capacity and its slack");
  }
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
// every size; a deep stack and long runs of lines come from the first bytes, not from the length.
// Longer inputs only slow the search down (see fuzz/README.md). A run that takes more than 30
// seconds is a finding, a loop without end most likely: the slowest a correct pila takes is about a
// second (three listings of the deepest stack through a writer of 12 bytes, its lines read a byte
// at a time).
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
  const OwnLines own = ownLinesOf(shape, ownLines);
  if (mostEntriesListed(shape, own) > kMostEntriesListed) return 0;

  // Made once: on the stack or the heap, blocks this large cost the sanitizers a sweep of their
  // shadow memory on every run. runConsoleOn sets every field anew, and the strings keep their
  // capacity.
  static ConsoleRun run;
  static std::string input;
  static Comparison comparison;
  input.assign(pushes, 0, 2 * (shape.depth + shape.climb));
  for (std::size_t i = 0; i < shape.climb; ++i) input += i % 2 == 0 ? "d\ne\n" : "+\ne\n";
  for (std::size_t i = 0; i < own.repeats; ++i) input += own.unit;
  input += own.rest;

  runModel(input, shape.readFails, run.expected);
  comparison.shape = &shape;
  comparison.ownLines = ownLines;
  run.onFlush = compareFlush;
  run.context = &comparison;
  const ConsoleShape streams{
      .blockSize = shape.blockSize, .capacity = shape.capacity, .readFails = shape.readFails};
  const pila::RunEnd end = runConsoleOn(run, input, streams);
  if (run.output.size() != run.expected.out.size()) {
    reportAndAbort(run, "pila wrote less than the model");
  }
  if (!sameEnd(end, run.expected.end)) {
    std::fprintf(stderr, "run ended as %d, the model's as %d\n", static_cast<int>(end),
                 static_cast<int>(run.expected.end));
    reportAndAbort(run, "the run ended otherwise");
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
// Repeats are kept in check more tightly, since nearly every value of byte 6 repeats something
// and a mutant keeps its parent's: one whose repeats would cost more than a tenth of the budget
// loses them all. Halving them instead left most runs with a few hundred repeated lines, and a
// third of the executions a second.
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
  // The work of the edge is judged without the repeats, and the repeats' by what they add.
  const auto work = [&](bool repeated) {
    Shape shape = shapeOf(data);
    if (!repeated) shape.repeats = 1;
    return static_cast<double>(deepWork(shape, ownLinesOf(shape, ownLines)));
  };
  while (data[3] >= 1 && data[3] <= kEdgeCount && work(false) > budget) --data[3];
  if (work(true) - work(false) > budget / kRepeatShare) data[6] = 0;
  return size;
}
