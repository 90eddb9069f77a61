// Generated sessions against the real binary: each session is made of lines near every rule's
// edge, run through a pipe, and compared byte for byte with the reference model. The sessions
// are the same for the same seed, which every failure names; PILA_TEST_SEED picks another.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "model.h"
#include "process.h"

namespace {

using Random = std::mt19937_64;

std::size_t pick(Random& random, std::size_t n) {
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
}

std::string pickFrom(Random& random, const std::vector<std::string>& choices) {
  return choices[pick(random, choices.size())];
}

std::string spaces(Random& random) { return std::string(pick(random, 3), ' '); }

std::string number(Random& random) {
  static const std::vector<std::string> edges = {
      "0",          "1",          "9",          "10",          "2147483646",   "2147483647",
      "2147483648", "4294967295", "4294967296", "99999999999", "002147483647", "0000000000042",
  };
  if (pick(random, 2) == 0) return pickFrom(random, edges);
  return std::to_string(std::uniform_int_distribution<std::uint32_t>(0, 2147483647)(random) >>
                        pick(random, 31));
}

// Lines that push two numbers and add them so that the sum wraps to the entry of `c`; for the
// zero byte, to -2147483648.
std::string wrapTo(char c) {
  const std::uint64_t other =
      c == '\0' ? 1 : (1ull << 32) - static_cast<unsigned char>(c) - 2147483647ull;
  return "2147483647\n" + std::to_string(other) + "\n+\ne\n";
}

// One line of input, with its newline.
std::string line(Random& random) {
  static const std::vector<std::string> invalid = {
      "1 2", "-5",  "+5",  "4a",  "q",    "\t",   "1\r", "1/2", "7:",  "/",    ":",     "ep",
      "++",  "+ +", "1.5", "1,5", "\xb2", "\xff", "xyz", "x5",  "x +", "\x7f", "e\x01",
  };
  switch (pick(random, 12)) {
    case 0:
    case 1:
    case 2:
      return spaces(random) + number(random) + spaces(random) + "\n";
    case 3:
    case 4:
    case 5:
      return spaces(random) + std::string(1, "+&|^sdeeep"[pick(random, 10)]) + spaces(random) +
             "\n";
    case 6:
      return pickFrom(random, invalid) + "\n";
    case 7:
      return std::string(pick(random, 2) == 0 ? 0 : 3, ' ') + "\n";
    case 8: {
      // A zero byte ends the line, unless it comes too late in an over-long one.
      std::string l = number(random);
      l.insert(pick(random, l.size() + 1), 1, '\0');
      return l + (pick(random, 2) == 0 ? "x" : "") + "\n";
    }
    case 9: {
      const std::size_t length = 100 + pick(random, 8);
      std::string l(length, " 17x\0"[pick(random, 5)]);
      if (pick(random, 2) == 0) l[pick(random, length)] = "\0x 5"[pick(random, 4)];
      return l + "\n";
    }
    case 10:
      return wrapTo(std::string_view("+&|^sd\0", 7)[pick(random, 7)]);
    default:
      return "p\n";
  }
}

std::string session(Random& random) {
  std::string input;
  const std::size_t lines = 1 + pick(random, 30);
  for (std::size_t i = 0; i < lines; ++i) input += line(random);
  if (pick(random, 3) == 0) input += pickFrom(random, {"x\n", "  x  \n", "xyz\n", "x"});
  if (pick(random, 4) == 0 && !input.empty()) input.pop_back();  // no last newline
  return input;
}

std::uint64_t seed() {
  const char* chosen = std::getenv("PILA_TEST_SEED");
  return chosen != nullptr ? std::strtoull(chosen, nullptr, 10) : 20261222;
}

TEST(RandomSessions, PilaWritesWhatTheModelWrites) {
  // Valgrind and the sanitizers make each run slower by far; they check fewer sessions.
#ifdef PILA_SANITIZED
  const int count = 300;
#else
  const int count = underWrapper() ? 100 : 2000;
#endif
  const std::uint64_t chosen = seed();
  Random random(chosen);
  for (int i = 0; i < count; ++i) {
    const std::string input = session(random);
    const ProcessResult result = runPila(input);
    const ModelRun expected = runModel(input);
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.out, expected.out)
        << "seed " << chosen << ", session " << i << ", input " << testing::PrintToString(input);
    ASSERT_EQ(result.exitCode, 0) << "seed " << chosen << ", session " << i;
    ASSERT_EQ(result.err, "") << "seed " << chosen << ", session " << i;
  }
}

}  // namespace
