// The writer tried whole at small capacities: each output operation pila performs, begun with the
// cursor at every place from an empty buffer to the end of the slack, against a plain string that
// is appended to. A fault where the limit falls inside a message, a number line or a listing
// shows in no run with the full buffer: here the limit falls at every place of each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter.h"
#include "stack.h"
#include "stack_fixture.h"
#include "writer.h"

#ifdef PILA_SANITIZED
#include <sanitizer/asan_interface.h>
#endif

namespace pila {
namespace {

constexpr std::int32_t kMin = -2147483647 - 1;

// The capacities tried: from the least a writer may have to more than the longest message, 62
// bytes, so that every message is both longer and shorter than the buffer.
constexpr std::size_t kLeastCapacity = kLongestNumberLine;
constexpr std::size_t kLargestCapacity = 72;

// What the writer under test has drained, a chunk at a time.
struct Drained {
  std::string bytes;
  std::vector<std::size_t> chunks;
};

void drainInto(void* sink, const char* bytes, std::size_t count) {
  auto* drained = static_cast<Drained*>(sink);
  drained->bytes.append(bytes, count);
  drained->chunks.push_back(count);
}

// One output operation, and the bytes a plain appending writer would be given by it.
struct Operation {
  std::string name;
  std::function<void(Writer&)> apply;
  std::string bytes;
  bool unchecked = false;  // putUnchecked: the one operation that may go past the limit
  bool flushes = false;    // flush, which drains whatever is waiting
};

// The listing of `bottomUp` spelled out plainly: top first, a number in decimal, any other entry
// as the low byte of its negation, each with a newline.
std::string listingOf(const std::vector<std::int32_t>& bottomUp) {
  if (bottomUp.empty()) return ">Stack is empty! Nothing to print!\n";
  std::string listing;
  for (auto entry = bottomUp.rbegin(); entry != bottomUp.rend(); ++entry) {
    if (*entry >= 0) {
      listing += std::to_string(*entry);
    } else {
      listing += static_cast<char>(-static_cast<std::int64_t>(*entry) & 0xff);
    }
    listing += '\n';
  }
  return listing;
}

// Every operation through which pila writes, with `stacks` kept alive for the listings.
std::vector<Operation> everyOperation(std::vector<Stack>& stacks) {
  std::vector<Operation> operations = {
      {"put of a prompt", [](Writer& w) { put(w, "> "); }, "> "},
      {"putUnchecked of a prompt", [](Writer& w) { putUnchecked(w, "> "); }, "> ", true},
      {"flushIfPastLimit", [](Writer& w) { flushIfPastLimit(w); }, ""},
      {"flush", [](Writer& w) { flush(w); }, "", false, true},
      {"the message of an empty stack", [](Writer& w) { reportEmptyStack(w); },
       "> Error: Stack is empty, nothing to evaluate!\n"},
      {"the message of an invalid line", [](Writer& w) { put(w, "> Error: Invalid input!\n"); },
       "> Error: Invalid input!\n"},
      {"the message of a number out of range",
       [](Writer& w) { put(w, "> Error: Number out of range!\n"); },
       "> Error: Number out of range!\n"},
      {"putLine of the empty listing",
       [](Writer& w) { putLine(w, ">Stack is empty! Nothing to print!"); },
       ">Stack is empty! Nothing to print!\n"},
  };
  // The texts are the rules' own: here it is the writer that is tried, not what they say.
  for (const OperatorRule& rule : kOperatorRules) {
    operations.push_back({"the message of " + std::string(1, rule.symbol) + " without operands",
                          [symbol = rule.symbol](Writer& w) { reportMissingOperands(symbol, w); },
                          std::string(rule.missingOperands)});
  }
  // Every length of number line, of either sign, and the edges.
  std::vector<std::int32_t> numbers = {0, 2147483647, kMin, -2147483647};
  for (std::int32_t power = 10;; power *= 10) {
    for (const std::int32_t v : {power - 1, 1 - power, power, -power}) numbers.push_back(v);
    if (power == 1000000000) break;
  }
  for (const std::int32_t v : numbers) {
    operations.push_back({"the number line of " + std::to_string(v),
                          [v](Writer& w) { putNumberLine(w, v); }, std::to_string(v) + "\n"});
  }
  // Listings: empty; the entry whose character is the zero byte alone; numbers of every length;
  // numbers and operator entries of every kind mixed, among them entries of no operator, two of
  // whose characters are the zero byte.
  const std::vector<std::int32_t> listings[] = {
      {},
      {kMin},
      {1, 22, 333, 4444, 55555, 666666, 7777777, 88888888, 999999999, 2147483647},
      {0, -43, 2147483647, kMin, 1000000000, -94, 12345, -2147483647, 99, -115, -65, 7, -100,
       -1000000000, -38, -124, 5},
  };
  for (const std::vector<std::int32_t>& entries : listings) {
    const Stack S = makeStack(entries);
    stacks.push_back(S);
    operations.push_back({"the listing " + testing::PrintToString(entries),
                          [S](Writer& w) { printStack(S, w); }, listingOf(entries)});
  }
  return operations;
}

// The fence around the bytes an operation must not touch, from `from` to fenceEnd: fence puts
// it up, and liftFence takes it down and returns true if nothing was stored behind it.
#ifdef PILA_SANITIZED
// Under AddressSanitizer the bytes are poisoned, to the end of the buffer: the first store there
// stops the test, and the Writer being on the heap, one past its end does too.
char* fenceEnd(Writer& w, std::size_t) { return w.buffer + sizeof w.buffer; }

void fence(char* from, char* to) {
  ASAN_POISON_MEMORY_REGION(from, static_cast<std::size_t>(to - from));
}

bool liftFence(char* from, char* to) {
  ASAN_UNPOISON_MEMORY_REGION(from, static_cast<std::size_t>(to - from));
  return true;
}
#else
// Elsewhere they are filled with a byte that no operation here writes, and looked at afterwards,
// up to a little past the end of the slack.
constexpr char kUntouched = '\xa5';

char* fenceEnd(Writer& w, std::size_t capacity) { return w.buffer + capacity + kWriteSlack + 64; }

void fence(char* from, char* to) { std::fill(from, to, kUntouched); }

bool liftFence(char* from, char* to) {
  return std::all_of(from, to, [](char c) { return c == kUntouched; });
}
#endif

// The bytes the buffer holds before an operation begins, each unlike its neighbours: the first
// `start` of these.
std::string fillerOf(std::size_t length) {
  std::string filler(length, ' ');
  for (std::size_t i = 0; i < length; ++i) filler[i] = static_cast<char>('!' + i % 90);
  return filler;
}

// Runs `op` on `w`, opened with `capacity`, with the first `start` bytes of `filler` waiting: put
// while they fit before the limit, and the rest unchecked, as the console's prompts go past it.
// Returns "" when the bytes drained, once `w` is flushed, are those followed by the operation's
// bytes, and the writer kept to its buffer; else what went wrong.
std::string tryOperation(Writer& w, Drained& drained, std::size_t capacity, std::string_view filler,
                         std::size_t start, const Operation& op) {
  const auto where = [&] {
    return op.name + " with " + std::to_string(start) + " bytes waiting, capacity " +
           std::to_string(capacity) + ": ";
  };
  drained.bytes.clear();
  drained.chunks.clear();
  openDrainWriter(w, drainInto, &drained, capacity);
  const std::string_view waiting = filler.substr(0, start);
  put(w, waiting.substr(0, capacity));
  if (start > capacity) putUnchecked(w, waiting.substr(capacity));
  if (w.cursor != w.buffer + start || !drained.chunks.empty()) return where() + "not set up";

  // Only putUnchecked stores past the limit, and only its own bytes; the other operations store
  // before the limit, once the bytes past it have gone out.
  char* const mayStoreTo = op.unchecked ? w.cursor + op.bytes.size() : std::max(w.limit, w.cursor);
  char* const watchedTo = fenceEnd(w, capacity);
  fence(mayStoreTo, watchedTo);
  op.apply(w);
  if (!liftFence(mayStoreTo, watchedTo)) return where() + "stored past where it may";

  if (!op.unchecked && w.cursor > w.limit) {
    return where() + "left the writer past its limit, by " + std::to_string(w.cursor - w.limit);
  }
  for (const std::size_t chunk : drained.chunks) {
    // A buffer goes out when it is full, or when a number line would not fit in what is left.
    if (!op.flushes && chunk + kLongestNumberLine <= capacity) {
      return where() + "drained " + std::to_string(chunk) + " bytes, before the buffer was full";
    }
  }
  flush(w);
  for (const std::size_t chunk : drained.chunks) {
    if (chunk > capacity + kWriteSlack) {
      return where() + "drained " + std::to_string(chunk) + " bytes at once";
    }
  }
  const std::string_view got = drained.bytes;
  if (got.size() != start + op.bytes.size() || got.substr(0, start) != waiting ||
      got.substr(start) != op.bytes) {
    return where() + "drained " + testing::PrintToString(drained.bytes) + " instead of " +
           testing::PrintToString(std::string(waiting) + op.bytes);
  }
  return "";
}

// Returns "" when each of `operations` does as it should with the cursor at every place, at every
// capacity tried; else what the first that did not did.
std::string firstFailure(const std::vector<Operation>& operations) {
  // On the heap, and of its own size: AddressSanitizer sees a store past its end.
  const auto w = std::make_unique<Writer>();
  Drained drained;
  const std::string filler = fillerOf(kLargestCapacity + kWriteSlack);
  for (std::size_t capacity = kLeastCapacity; capacity <= kLargestCapacity; ++capacity) {
    // From nothing waiting to the end of the slack, which only putUnchecked reaches.
    for (std::size_t start = 0; start <= capacity + kWriteSlack; ++start) {
      for (const Operation& op : operations) {
        // putUnchecked may be given no more than the slack holds since the writer was last within
        // its limit: what was put before the limit, and the rest of the slack.
        if (op.unchecked && start + op.bytes.size() > capacity + kWriteSlack) continue;
        std::string failure = tryOperation(*w, drained, capacity, filler, start, op);
        if (!failure.empty()) return failure;
      }
    }
  }
  return "";
}

// About 600,000 runs: 61 capacities, 141 to 201 places each, 58 operations.
TEST(WriterWhole, EveryOperationAtEveryPlaceNearTheLimitWritesWhatAPlainStringHolds) {
  std::vector<Stack> stacks;
  const std::vector<Operation> operations = everyOperation(stacks);
  const std::string failure = firstFailure(operations);
  for (const Stack S : stacks) destroyStack(S);
  EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace pila
