// The interpreter: the command alphabet, how commands are stored as stack entries, the direct
// commands, and the evaluation of the operator entry on top of the stack with the operand checks
// that must pass first. A check that fails writes one message and leaves the stack as it was.
//
// An entry >= 0 is a number entry. A negative entry is an operator entry: the in-stack command c
// is stored as -c, so + is -43, & is -38, | is -124, ^ is -94, s is -115 and d is -100.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "stack.h"
#include "writer.h"

namespace pila {

// Returns true for the direct commands e, p and x, which act as soon as they are typed.
constexpr bool isCommand(char c);

// Returns true for the in-stack commands s, d, +, &, | and ^, which wait on the stack until e.
constexpr bool isInStackCommand(char c);

// Returns true for any of the nine command characters, direct or in-stack.
constexpr bool isAnyCommand(char c);

// Returns true for x, the command after which the run ends.
constexpr bool isExitCommand(char c);

// Returns the operator entry of `c`: minus c read as a signed 8-bit value.
constexpr std::int32_t toInt(char c);

// Returns the character of an entry: the low 8 bits of -v. toChar(toInt(c)) == c.
constexpr char toChar(std::int32_t v);

// Returns true for a number entry, that is v >= 0.
constexpr bool isInteger(std::int32_t v);

// Returns true when `S` holds at least `count` entries. Walks at most `count` nodes.
inline bool hasNodes(Stack S, int count);

// Returns true when the top two entries of `S` exist and are both number entries.
inline bool hasTwoNumbers(Stack S);

// Checks that the operator entry on top of `S` has the operands it needs. Returns true when it
// has, or when the top entry is a number entry. Returns false after writing one error line to
// `out` when the stack is empty or an operand is missing. Either way `S` is left as it was.
inline bool checkErrors(Stack S, Writer& out);

// Carries out the operator entry on top of `S`, replacing it and its operands with the result.
// If checkErrors fails, or the top entry is a number entry, `S` is left as it was.
inline void evaluate(Stack S, Writer& out);

// Carries out the direct command `c`: e evaluates, p lists the stack; x and any other character
// do nothing here (ending the run is the console's business).
inline void applyCommand(char c, Stack S, Writer& out);

// Implementation details follow.

// What an in-stack command does when e evaluates it, which also says what it needs beneath it
// (checkErrors). The four that combine two numbers into one come first, Add to Xor from zero, so
// that telling them apart from the rest is one compare.
enum class Action : std::uint8_t {
  Add,
  And,
  Or,
  Xor,
  Swap,    // two entries of any kind exchange places
  Delete,  // one entry of any kind is removed
  None,    // no in-stack command: a wrapped sum's character, say; it needs nothing, does nothing
};

// The in-stack commands, each with its action and the message when its operands are missing:
// the one place that says which they are.
struct OperatorRule {
  char symbol;
  Action action;
  std::string_view missingOperands;
};
inline constexpr OperatorRule kOperatorRules[] = {
    {'+', Action::Add, "> Error: you should have 2 numbers first to perform addition\n"},
    {'&', Action::And, "> Error: you should have 2 numbers first to perform ANDing\n"},
    {'|', Action::Or, "> Error: you should have 2 numbers first to perform ORing\n"},
    {'^', Action::Xor, "> Error: you should have 2 numbers first to perform XOR\n"},
    {'s', Action::Swap, "> Error: you should have 2 values at least to make a swap\n"},
    {'d', Action::Delete, "> Error: you should have one value at least to delete\n"},
};

inline constexpr std::string_view kDirectCommands = "epx";

// Tables by byte, made while compiling: the questions below are asked of nearly every line.
template <typename T>
using ByteTable = std::array<T, 256>;

// Returns each rule's action at its symbol's byte, and Action::None at every other.
constexpr ByteTable<Action> makeActionTable(std::span<const OperatorRule> rules) {
  ByteTable<Action> table{};
  table.fill(Action::None);
  for (const OperatorRule& rule : rules)
    table[static_cast<unsigned char>(rule.symbol)] = rule.action;
  return table;
}
inline constexpr ByteTable<Action> kActions = makeActionTable(kOperatorRules);

// Returns the set of the characters of `members`.
constexpr ByteTable<bool> makeCharSet(std::string_view members) {
  ByteTable<bool> set{};
  for (char c : members) set[static_cast<unsigned char>(c)] = true;
  return set;
}
inline constexpr ByteTable<bool> kDirectCommandSet = makeCharSet(kDirectCommands);

// Returns the action of the operator `c`.
constexpr Action actionOf(char c) { return kActions[static_cast<unsigned char>(c)]; }

// Returns true for the actions that combine two numbers into one.
constexpr bool isCombining(Action action) { return action <= Action::Xor; }

// Write the message of a failed check, and return false. REQUIRES: for reportMissingOperands,
// `op` is an in-stack command.
bool reportEmptyStack(Writer& out);
bool reportMissingOperands(char op, Writer& out);

constexpr bool isCommand(char c) { return kDirectCommandSet[static_cast<unsigned char>(c)]; }

constexpr bool isInStackCommand(char c) { return actionOf(c) != Action::None; }

constexpr bool isAnyCommand(char c) { return isInStackCommand(c) || isCommand(c); }

constexpr bool isExitCommand(char c) { return c == 'x'; }

constexpr std::int32_t toInt(char c) {
  return -static_cast<std::int32_t>(static_cast<signed char>(c));
}

constexpr char toChar(std::int32_t v) {
  // Negate in unsigned arithmetic: -v overflows for -2147483648, whose character is the zero byte.
  return static_cast<char>(0u - static_cast<std::uint32_t>(v));
}

constexpr bool isInteger(std::int32_t v) { return v >= 0; }

// Returns `a` combined with `b` by `action`. REQUIRES: isCombining(action).
constexpr std::int32_t combine(Action action, std::int32_t a, std::int32_t b) {
  if (action == Action::Add) {
    // The sum wraps in 32-bit two's complement, as the user sees it. Adding as unsigned keeps
    // C++ free of signed overflow; the conversion back is modulo 2^32.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  }
  // The other three are all computed, and one is picked by its place after Add: which of them a
  // line asks for is as likely one as another, and a branch on it would be mispredicted.
  static_assert(Action::And == Action{1} && Action::Or == Action{2} && Action::Xor == Action{3});
  const std::int32_t others[] = {a & b, a | b, a ^ b};
  return others[static_cast<std::size_t>(action) - 1];
}

inline bool hasNodes(Stack S, int count) {
  const Node* node = S;
  for (int seen = 0; seen < count; ++seen) {
    node = node->next;
    if (node == nullptr) return false;
  }
  return true;
}

inline bool hasTwoNumbers(Stack S) {
  return hasNodes(S, 2) && isInteger(S->next->value) && isInteger(S->next->next->value);
}

[[gnu::always_inline]] inline bool checkErrors(Stack S, Writer& out) {
  if (isEmpty(S)) return reportEmptyStack(out);
  if (isInteger(top(S))) return true;
  const char op = toChar(top(S));
  // The operator's node heads the entries beneath it as the header heads the stack: the checks
  // only follow its links, so the stack is read, never changed.
  const Stack beneath = S->next;
  // The same order of tests as evaluate's, so that the compiler joins the two.
  const Action action = actionOf(op);
  bool met = true;
  if (isCombining(action)) {
    met = hasTwoNumbers(beneath);
  } else if (action == Action::Swap) {
    met = hasNodes(beneath, 2);
  } else if (action == Action::Delete) {
    met = hasNodes(beneath, 1);
  }
  if (met) return true;
  return reportMissingOperands(op, out);
}

[[gnu::always_inline]] inline void evaluate(Stack S, Writer& out) {
  if (!checkErrors(S, out) || isInteger(top(S))) return;
  const Action action = actionOf(toChar(top(S)));
  if (isCombining(action)) {
    const Node* a = S->next->next;
    collapseTopThree(S, combine(action, a->value, a->next->value));
  } else if (action == Action::Swap) {
    // The two entries beneath exchange places, as popping both and pushing them back would.
    pop(S);
    swapTopTwo(S);
  } else if (action == Action::Delete) {
    pop(S);
    pop(S);
  }
}

[[gnu::always_inline]] inline void applyCommand(char c, Stack S, Writer& out) {
  // e first: it is the direct command of nearly every calculation's lines.
  if (c == 'e') {
    evaluate(S, out);
  } else if (c == 'p') {
    printStack(S, out);
  }
}

}  // namespace pila
