// The interpreter: the command alphabet, how commands are stored as stack entries, the direct
// commands, and the evaluation of the operator entry on top of the stack with the operand checks
// that must pass first.
//
// An entry >= 0 is a number entry. A negative entry is an operator entry: the in-stack command c
// is stored as -c, so + is -43, & is -38, | is -124, ^ is -94, s is -115 and d is -100.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "io.h"
#include "stack.h"

namespace pila {

// A set of characters, looked up by byte: the questions below are asked of nearly every line.
using CharSet = std::array<bool, 256>;

// Returns the set of the characters of `members`. Evaluated only while compiling, for the
// constants below.
constexpr CharSet makeCharSet(std::string_view members) {
  CharSet set{};
  for (char c : members) set[static_cast<unsigned char>(c)] = true;
  return set;
}

inline constexpr CharSet kDirectCommands = makeCharSet("epx");
inline constexpr CharSet kInStackCommands = makeCharSet("sd+&|^");
inline constexpr CharSet kBinaryOperators = makeCharSet("+&|^");

// Returns true for the direct commands e, p and x, which act as soon as they are typed.
constexpr bool isCommand(char c) { return kDirectCommands[static_cast<unsigned char>(c)]; }

// Returns true for the in-stack commands s, d, +, &, | and ^, which wait on the stack until e.
constexpr bool isInStackCommand(char c) { return kInStackCommands[static_cast<unsigned char>(c)]; }

// Returns true for the in-stack commands that combine two numbers: +, &, | and ^.
constexpr bool isBinaryOperator(char c) { return kBinaryOperators[static_cast<unsigned char>(c)]; }

// Returns the operator entry of `c`: minus c read as a signed 8-bit value.
constexpr std::int32_t toInt(char c) {
  return -static_cast<std::int32_t>(static_cast<signed char>(c));
}

// Returns the character of an entry: the low 8 bits of -v. toChar(toInt(c)) == c.
constexpr char toChar(std::int32_t v) {
  // Negate in unsigned arithmetic: -v overflows for -2147483648, whose character is the zero byte.
  return static_cast<char>(0u - static_cast<std::uint32_t>(v));
}

// Returns true for a number entry, that is v >= 0.
constexpr bool isInteger(std::int32_t v) { return v >= 0; }

// Returns true when `S` holds at least `count` entries. Walks at most `count` nodes.
bool hasNodes(Stack S, int count);

// Returns true when the top two entries of `S` exist and are both number entries.
bool hasTwoNumbers(Stack S);

// Checks that the operator entry on top of `S` has the operands it needs. Returns true when it
// has, or when the top entry is a number entry. Returns false after writing one error line to
// `out` when the stack is empty or an operand is missing. Either way `S` is left as it was.
bool checkErrors(Stack S, Writer& out);

// Returns `a` combined with `b` by the binary operator `op`: +, &, | or ^.
constexpr std::int32_t applyOperator(char op, std::int32_t a, std::int32_t b) {
  switch (op) {
    case '+':
      // The sum wraps in 32-bit two's complement, as the user sees it. Adding as unsigned keeps
      // C++ free of signed overflow; the conversion back is modulo 2^32.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                       static_cast<std::uint32_t>(b));
    case '&':
      return a & b;
    case '|':
      return a | b;
    default:
      return a ^ b;
  }
}

// Carries out the operator entry on top of `S`, replacing it and its operands with the result.
// If checkErrors fails, or the top entry is a number entry, `S` is left as it was.
[[gnu::always_inline]] inline void evaluate(Stack S, Writer& out) {
  // Inline, so that an e costs the same in every build: GCC at -O2 finds it too large to inline
  // of its own accord, and without link-time optimization it would be called. The operands are
  // looked at here as checkErrors looks at them; only an e that fails goes out of line, for its
  // message.
  const Node* op = S->next;
  if (op != nullptr) {
    if (isInteger(op->value)) return;
    const Node* a = op->next;
    const char c = toChar(op->value);
    if (isBinaryOperator(c)) {
      if (a != nullptr && a->next != nullptr && isInteger(a->value) && isInteger(a->next->value)) {
        collapseTopThree(S, applyOperator(c, a->value, a->next->value));
        return;
      }
    } else if (c == 's') {
      if (a != nullptr && a->next != nullptr) {
        // The two entries beneath exchange places, as popping both and pushing them back would.
        pop(S);
        swapTopTwo(S);
        return;
      }
    } else if (c == 'd') {
      if (a != nullptr) {
        pop(S);
        pop(S);
        return;
      }
    } else {
      // A negative sum whose character is no in-stack command: nothing to do.
      return;
    }
  }
  // The stack is empty, or the operator lacks its operands: checkErrors writes which.
  checkErrors(S, out);
}

// Carries out the direct command `c`: p lists the stack, e evaluates; x and any other character
// do nothing here (ending the run is the main loop's business). Always inline, as evaluate is:
// with evaluate inside it, GCC at -O2 would call it instead.
[[gnu::always_inline]] inline void applyCommand(char c, Stack S, Writer& out) {
  if (c == 'p') {
    printStack(S, out);
  } else if (c == 'e') {
    evaluate(S, out);
  }
}

}  // namespace pila
