// Bounded-exhaustive checks against the reference model: where the scope is small enough, every
// case in it rather than a sample. Every line of up to three bytes (and, with PILA_TEST_WIDE set,
// of four), and every session of up to six lines (seven with PILA_TEST_WIDE) over a table of line
// kinds that reaches every behaviour from an empty stack. They run in process, on every core.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console.h"
#include "console_run.h"
#include "input.h"
#include "line_bytes.h"
#include "line_class.h"
#include "model.h"
#include "reader.h"
#include "writer.h"

namespace {

// The wider scopes take a minute or more of processor time: CI sets PILA_TEST_WIDE.
bool wide() { return std::getenv("PILA_TEST_WIDE") != nullptr; }

// Every byte a line can hold: all 256 but the newline.
constexpr std::array<char, 255> kLineBytes = [] {
  std::array<char, 255> bytes{};
  int next = 0;
  for (int b = 0; b < 256; ++b) {
    if (b != '\n') bytes[static_cast<std::size_t>(next++)] = static_cast<char>(b);
  }
  return bytes;
}();

// What the workers found wrong: the first few differences, each described.
struct Findings {
  std::mutex lock;
  std::vector<std::string> found;
  std::atomic<bool> any{false};

  void add(std::string what) {
    any = true;
    const std::lock_guard<std::mutex> held(lock);
    if (found.size() < 10) found.push_back(std::move(what));
  }
};

// Runs task(0) to task(count - 1) on every core, then reports what they found to GoogleTest.
// A task stops early once anything has been found.
template <typename Task>
void runTasks(std::size_t count, Task task) {
  Findings findings;
  std::atomic<std::size_t> next{0};
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (std::size_t i; !findings.any && (i = next++) < count;) task(i, findings);
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& what : findings.found) ADD_FAILURE() << what;
}

// Calls visit(line) for every line of `length` bytes over kLineBytes whose first byte is
// kLineBytes[first], until visit returns false. REQUIRES: length >= 1.
template <typename Visit>
void forEveryLine(std::size_t length, std::size_t first, Visit visit) {
  std::array<std::size_t, 8> digit{};  // the line as indices into kLineBytes
  std::string line(length, kLineBytes[first]);
  for (;;) {
    if (!visit(std::string_view(line))) return;
    // The next line, as an odometer turns: the last byte fastest; the first byte stays.
    std::size_t i = length;
    while (--i > 0 && ++digit[i] == kLineBytes.size()) {
      digit[i] = 0;
      line[i] = kLineBytes[0];
    }
    if (i == 0) return;
    line[i] = kLineBytes[digit[i]];
  }
}

// Returns true when checkInput classifies `line` as the model does: its class, firstIdx and, for a
// number line, its number. Otherwise adds the difference to `findings`.
bool classifiesAsTheModel(std::string_view line, Findings& findings) {
  const ModelLine want = classifyModelLine(line);
  int firstIdx = -2;
  std::int32_t number = -2;
  std::string bytes;
  const pila::LineClass got = pila::checkInput(lineIn(bytes, line), &firstIdx, &number);
  const bool same = got == toLineClass(want.kind) && firstIdx == want.firstIdx &&
                    (got != pila::LineClass::NUMBER_LINE || number == want.number);
  if (!same) {
    findings.add("line " + asLiteral(line) + ": class " + std::to_string(static_cast<int>(got)) +
                 ", firstIdx " + std::to_string(firstIdx) + ", number " + std::to_string(number) +
                 "; the model: class " + std::to_string(static_cast<int>(toLineClass(want.kind))) +
                 ", firstIdx " + std::to_string(want.firstIdx) + ", number " +
                 std::to_string(want.number));
  }
  return same;
}

// Returns true when the console, reading `input` `blockSize` bytes at a time, writes what the
// model writes and ends as it ends. Otherwise adds the difference to `findings`.
bool actsAsTheModel(ConsoleRun& run, std::string_view input, std::size_t blockSize,
                    Findings& findings) {
  ConsoleShape shape;
  shape.blockSize = blockSize;
  const std::string difference = differenceFromModel(run, input, shape);
  if (!difference.empty()) findings.add(difference);
  return difference.empty();
}

// Checks every line of 0 to `longest` bytes with check(line, findings).
template <typename Check>
void checkEveryLine(std::size_t longest, Check check) {
  Findings empty;
  if (!check(std::string_view(), empty)) {
    for (const std::string& what : empty.found) ADD_FAILURE() << what;
    return;
  }
  for (std::size_t length = 1; length <= longest; ++length) {
    runTasks(kLineBytes.size(), [&](std::size_t first, Findings& findings) {
      forEveryLine(length, first, [&](std::string_view line) { return check(line, findings); });
    });
  }
}

TEST(Exhaustive, EveryLineOfUpToThreeBytesIsClassifiedAsTheModelSays) {
  checkEveryLine(3, classifiesAsTheModel);
}

TEST(Exhaustive, EveryLineOfFourBytesIsClassifiedAsTheModelSays) {
  if (!wide()) GTEST_SKIP() << "4.2 billion lines: set PILA_TEST_WIDE to run them";
  runTasks(kLineBytes.size(), [](std::size_t first, Findings& findings) {
    forEveryLine(4, first,
                 [&](std::string_view line) { return classifiesAsTheModel(line, findings); });
  });
}

// Every line of up to three bytes, on a stack of two numbers, then evaluated and listed: whatever
// the line pushes, evaluates, lists or rejects shows in the output. Read whole, and five bytes at
// a time, so that the line also lies across two reads.
TEST(Exhaustive, EveryLineOfUpToThreeBytesActsAsTheModelSays) {
  checkEveryLine(3, [](std::string_view line, Findings& findings) {
    thread_local std::unique_ptr<ConsoleRun> runner = std::make_unique<ConsoleRun>();
    thread_local std::string input;
    input.assign("3\n5\n").append(line).append("\ne\np\n");
    return actsAsTheModel(*runner, input, pila::kReadBufferSize, findings) &&
           actsAsTheModel(*runner, input, 5, findings);
  });
}

// Lines that between them reach every behaviour from an empty stack: the edges of the numbers,
// sums that wrap to an operator entry (2147483647 + 2147483606 is the entry of +) and to the most
// negative value (2147483647 + 1), every command, a blank line and an invalid one.
const std::vector<std::string_view> kLineKinds = {
    "0", "1", "2147483647", "2147483648", "2147483606", "s", "d", "+",
    "&", "|", "^",          "e",          "p",          "",  "q", "x",
};

// Checks every session of `lines` lines over kLineKinds, each followed by a listing. A line x
// ends the run, so it comes only last: what would follow it is never read.
void checkEverySession(std::size_t lines) {
  std::size_t count = 1;
  for (std::size_t i = 0; i < lines; ++i) count *= kLineKinds.size();
  // One task for each choice of the first two lines.
  const std::size_t tasks = std::min<std::size_t>(count, kLineKinds.size() * kLineKinds.size());
  runTasks(tasks, [&](std::size_t task, Findings& findings) {
    auto runner = std::make_unique<ConsoleRun>();
    std::string input;
    for (std::size_t session = task; session < count; session += tasks) {
      input.clear();
      bool xBeforeTheEnd = false;
      for (std::size_t i = 0, rest = session; i < lines; ++i, rest /= kLineKinds.size()) {
        const std::string_view kind = kLineKinds[rest % kLineKinds.size()];
        xBeforeTheEnd = kind == "x" && i + 1 < lines;
        if (xBeforeTheEnd) break;
        input.append(kind).push_back('\n');
      }
      if (xBeforeTheEnd) continue;
      input += "p\n";
      if (!actsAsTheModel(*runner, input, pila::kReadBufferSize, findings)) return;
    }
  });
}

TEST(Exhaustive, EverySessionOfUpToSixLinesActsAsTheModelSays) {
  for (std::size_t lines = 1; lines <= 6; ++lines) checkEverySession(lines);
}

TEST(Exhaustive, EverySessionOfSevenLinesActsAsTheModelSays) {
  if (!wide()) GTEST_SKIP() << "182 million sessions: set PILA_TEST_WIDE to run them";
  checkEverySession(7);
}

}  // namespace
