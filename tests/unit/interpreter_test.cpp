#include "interpreter.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model.h"
#include "stack_fixture.h"

namespace pila {
namespace {

constexpr std::int32_t kMin = -2147483647 - 1;
constexpr std::int32_t kMax = 2147483647;

TEST(Commands, DirectAndInStackAlphabets) {
  // Every byte value: the zero byte and the bytes past 127 are no commands.
  const std::string direct = "epx";
  const std::string inStack = "sd+&|^";
  for (int byte = 0; byte < 256; ++byte) {
    const auto c = static_cast<char>(byte);
    const bool isDirect = byte != 0 && direct.find(c) != std::string::npos;
    const bool waits = byte != 0 && inStack.find(c) != std::string::npos;
    EXPECT_EQ(isCommand(c), isDirect) << byte;
    EXPECT_EQ(isInStackCommand(c), waits) << byte;
    EXPECT_EQ(isAnyCommand(c), isDirect || waits) << byte;
    EXPECT_EQ(isExitCommand(c), c == 'x') << byte;
  }
}

TEST(Commands, ACharSetHoldsExactlyItsMembers) {
  // Built while the program runs, not while it compiles: bytes past 127 are members too.
  const std::string members = std::string("epx") + '\xff' + '\x80';
  const ByteTable<bool> set = makeCharSet(members);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(set[static_cast<std::size_t>(c)],
              members.find(static_cast<char>(c)) != std::string::npos)
        << c;
  }
  EXPECT_EQ(makeCharSet(std::string("epx")), kDirectCommandSet);
}

TEST(Commands, TheActionTableHoldsEachRuleAtItsSymbolsByteAndNoneElsewhere) {
  // Built while the program runs, from rules of its own, bytes past 127 among them.
  const std::vector<OperatorRule> rules = {
      {'a', Action::Swap, ""}, {'\xff', Action::Delete, ""}, {'\x80', Action::Add, ""}};
  const ByteTable<Action> table = makeActionTable(rules);
  for (int c = 0; c < 256; ++c) {
    Action expected = Action::None;
    for (const OperatorRule& rule : rules) {
      if (static_cast<unsigned char>(rule.symbol) == c) expected = rule.action;
    }
    EXPECT_EQ(table[static_cast<std::size_t>(c)], expected) << c;
  }
}

TEST(Encoding, OperatorEntriesAreTheNegatedCharacters) {
  const std::pair<char, std::int32_t> cases[] = {
      {'+', -43}, {'&', -38}, {'|', -124}, {'^', -94}, {'s', -115}, {'d', -100},
  };
  for (const auto& [c, entry] : cases) {
    EXPECT_EQ(toInt(c), entry) << c;
    EXPECT_EQ(toChar(entry), c) << c;
    EXPECT_FALSE(isInteger(entry)) << c;
  }
}

TEST(Encoding, ToCharTakesTheLowByteOfTheNegation) {
  EXPECT_EQ(toChar(kMin), '\0');  // -(-2^31) wraps to itself; its low byte is 0
  EXPECT_EQ(toChar(-1), '\x01');
  EXPECT_EQ(toChar(-255), '\xff');
  EXPECT_EQ(toChar(-256), '\0');
  EXPECT_EQ(toChar(-43 - 256), '+');
  EXPECT_EQ(toChar(kMin + 43), static_cast<char>(-43));
}

TEST(Encoding, ToIntReadsTheCharacterAsSigned) {
  EXPECT_EQ(toInt('\0'), 0);
  EXPECT_EQ(toInt('\x7f'), -127);
  EXPECT_EQ(toInt('\x80'), 128);
  EXPECT_EQ(toInt('\xff'), 1);
}

TEST(Encoding, IsIntegerIsTheSignBitClear) {
  EXPECT_TRUE(isInteger(0));
  EXPECT_TRUE(isInteger(kMax));
  EXPECT_FALSE(isInteger(-1));
  EXPECT_FALSE(isInteger(kMin));
}

TEST(HasNodes, CountsAtMostWhatItNeeds) {
  Stack S = makeStack({5, -43});
  EXPECT_TRUE(hasNodes(S, 0));
  EXPECT_TRUE(hasNodes(S, 1));
  EXPECT_TRUE(hasNodes(S, 2));
  EXPECT_FALSE(hasNodes(S, 3));
  destroyStack(S);
  Stack empty = makeStack({});
  EXPECT_TRUE(hasNodes(empty, 0));
  EXPECT_FALSE(hasNodes(empty, 1));
  destroyStack(empty);
}

TEST(HasTwoNumbers, LooksAtTheTopTwoEntries) {
  const std::pair<std::vector<std::int32_t>, bool> cases[] = {
      {{}, false},       {{1}, false},      {{1, 2}, true}, {{-43, 1, 2}, true},
      {{1, -43}, false}, {{-43, 1}, false}, {{0, 0}, true}, {{kMin, kMax}, false},
  };
  for (const auto& [bottomUp, expected] : cases) {
    Stack S = makeStack(bottomUp);
    EXPECT_EQ(hasTwoNumbers(S), expected);
    EXPECT_EQ(entries(S), bottomUp);
    destroyStack(S);
  }
}

struct EvalCase {
  std::vector<std::int32_t> before;  // bottom up
  std::vector<std::int32_t> after;
  std::string message;
};

// Runs evaluate on `before` and checks the stack after it and the message it wrote.
void expectEvaluate(const EvalCase& c) {
  Stack S = makeStack(c.before);
  Writer out;
  std::string sink;
  openStringWriter(out, sink);
  evaluate(S, out);
  flush(out);
  EXPECT_EQ(entries(S), c.after) << "message: " << c.message;
  EXPECT_EQ(sink, c.message.empty() ? "" : c.message + "\n");
  destroyStack(S);
}

TEST(Evaluate, Operators) {
  const EvalCase cases[] = {
      {{6, 3, -43}, {9}, ""},
      {{6, 3, -38}, {2}, ""},
      {{6, 3, -124}, {7}, ""},
      {{6, 3, -94}, {5}, ""},
      {{12, 10, -94}, {6}, ""},
      {{7, 1, 2, -43}, {7, 3}, ""},
      {{1, 2, -115}, {2, 1}, ""},
      {{-43, 1, -115}, {1, -43}, ""},
      {{-38, -124, -115}, {-124, -38}, ""},
      {{7, -100}, {}, ""},
      {{7, -43, -100}, {7}, ""},
      {{kMax, kMax, -38}, {kMax}, ""},
      {{kMax, 0, -124}, {kMax}, ""},
      {{kMax, kMax, -94}, {0}, ""},
  };
  for (const EvalCase& c : cases) expectEvaluate(c);
}

TEST(Evaluate, SumsWrapInTwosComplement) {
  const EvalCase cases[] = {
      {{kMax, 1, -43}, {kMin}, ""},
      {{kMax, kMax, -43}, {-2}, ""},
      {{kMax, 2147483606, -43}, {-43}, ""},
      {{0, 0, -43}, {0}, ""},
      {{kMax, 2147483606, -43 - 256}, {-43}, ""},  // any entry whose character is + adds
  };
  for (const EvalCase& c : cases) expectEvaluate(c);
}

TEST(Evaluate, NothingToDo) {
  const EvalCase cases[] = {
      {{5}, {5}, ""},
      {{-43, 0}, {-43, 0}, ""},
      {{1, 2, kMin}, {1, 2, kMin}, ""},  // character 0 is no command
      {{1, 2, -65}, {1, 2, -65}, ""},    // nor is A
      {{1, 2, -101}, {1, 2, -101}, ""},  // e is a command, but not one that waits on the stack
  };
  for (const EvalCase& c : cases) expectEvaluate(c);
}

// What checkErrors passes, evaluate carries out, silently; what it fails, with its message,
// evaluate leaves alone, writing the same message. Either way checkErrors leaves the stack as it
// was.
TEST(Evaluate, CarriesOutWhatCheckErrorsPassesAndLeavesTheRestAlone) {
  const EvalCase cases[] = {
      {{5}, {5}, ""},
      {{6, 3, -43}, {9}, ""},
      {{6, 3, -43 - 256}, {9}, ""},
      {{6, 3, -38}, {2}, ""},
      {{6, 3, -124}, {7}, ""},
      {{6, 3, -94}, {5}, ""},
      {{-43, 3, -115}, {3, -43}, ""},
      {{-43, -100}, {}, ""},
      {{-65}, {-65}, ""},  // A is no operator: it needs nothing
      {{kMin}, {kMin}, ""},
      {{}, {}, "> Error: Stack is empty, nothing to evaluate!"},
      {{-43}, {-43}, "> Error: you should have 2 numbers first to perform addition"},
      {{3, -43}, {3, -43}, "> Error: you should have 2 numbers first to perform addition"},
      {{6, 3, -38, -43},
       {6, 3, -38, -43},
       "> Error: you should have 2 numbers first to perform addition"},
      {{-38, 3, -43},
       {-38, 3, -43},
       "> Error: you should have 2 numbers first to perform addition"},
      {{3, -38}, {3, -38}, "> Error: you should have 2 numbers first to perform ANDing"},
      {{3, -124}, {3, -124}, "> Error: you should have 2 numbers first to perform ORing"},
      {{3, -94}, {3, -94}, "> Error: you should have 2 numbers first to perform XOR"},
      {{-115}, {-115}, "> Error: you should have 2 values at least to make a swap"},
      {{5, -115}, {5, -115}, "> Error: you should have 2 values at least to make a swap"},
      {{3, -115}, {3, -115}, "> Error: you should have 2 values at least to make a swap"},
      {{-100}, {-100}, "> Error: you should have one value at least to delete"},
  };
  for (const EvalCase& c : cases) {
    expectEvaluate(c);
    Stack S = makeStack(c.before);
    Writer out;
    std::string sink;
    openStringWriter(out, sink);
    EXPECT_EQ(checkErrors(S, out), c.message.empty()) << testing::PrintToString(c.before);
    flush(out);
    EXPECT_EQ(sink, c.message.empty() ? "" : c.message + "\n");
    EXPECT_EQ(entries(S), c.before);
    destroyStack(S);
  }
}

// Returns "" when evaluate, on a stack of `bottomUp`, leaves the stack and writes what the model
// says, and checkErrors passes it or fails it with the same message, leaving the stack as it was;
// else how they differ.
std::string differenceFromTheModel(const std::vector<std::int32_t>& bottomUp, Writer& out) {
  std::string written;
  openStringWriter(out, written);
  std::vector<std::int32_t> want = bottomUp;
  std::string message;
  evaluateModelStack(want, message);

  Stack S = makeStack(bottomUp);
  evaluate(S, out);
  flush(out);
  const std::vector<std::int32_t> got = entries(S);
  destroyStack(S);
  const std::string where = "on " + testing::PrintToString(bottomUp) + ", ";
  if (got != want || written != message) {
    return where + "evaluate leaves " + testing::PrintToString(got) + " and writes " +
           testing::PrintToString(written) + "; the model, " + testing::PrintToString(want) +
           " and " + testing::PrintToString(message);
  }

  written.clear();
  S = makeStack(bottomUp);
  const bool passed = checkErrors(S, out);
  flush(out);
  const std::vector<std::int32_t> checked = entries(S);
  destroyStack(S);
  if (passed != message.empty() || written != message || checked != bottomUp) {
    return where + "checkErrors returns " + (passed ? "true" : "false") + ", writes " +
           testing::PrintToString(written) + " and leaves " + testing::PrintToString(checked);
  }
  return "";
}

TEST(Evaluate, EveryStackOfUpToFourEntriesEvaluatesAsTheModelSays) {
  // Each entry is one of: two numbers, unequal, so that which way a swap went shows, the larger
  // the largest, so that sums wrap; each operator; an entry whose character is no operator; and
  // the most negative value, whose character is the zero byte. Up to four entries, so that what
  // lies beneath the operands is seen to stay: 11,111 stacks.
  const std::int32_t kinds[] = {12, kMax, -43, -38, -124, -94, -115, -100, -65, kMin};
  const auto out = std::make_unique<Writer>();
  for (std::size_t size = 0, stacks = 1; size <= 4; ++size, stacks *= std::size(kinds)) {
    for (std::size_t stack = 0; stack < stacks; ++stack) {
      std::vector<std::int32_t> bottomUp;
      for (std::size_t i = 0, rest = stack; i < size; ++i, rest /= std::size(kinds)) {
        bottomUp.push_back(kinds[rest % std::size(kinds)]);
      }
      ASSERT_EQ(differenceFromTheModel(bottomUp, *out), "");
    }
  }
}

TEST(ApplyCommand, DispatchesDirectCommands) {
  Stack S = makeStack({1, 2, -43});
  Writer out;
  std::string sink;
  openStringWriter(out, sink);
  applyCommand('x', S, out);
  applyCommand('q', S, out);
  EXPECT_EQ(entries(S), (std::vector<std::int32_t>{1, 2, -43}));
  applyCommand('p', S, out);
  applyCommand('e', S, out);
  applyCommand('p', S, out);
  flush(out);
  EXPECT_EQ(sink, "+\n2\n1\n3\n");
  destroyStack(S);
}

}  // namespace
}  // namespace pila
