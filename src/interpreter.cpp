#include "interpreter.h"

#include <array>
#include <string_view>

namespace pila {

namespace {

// A set of characters, looked up by byte: these questions are asked of every line.
using CharSet = std::array<bool, 256>;

constexpr CharSet makeCharSet(std::string_view members) {
  CharSet set{};
  for (char c : members) set[static_cast<unsigned char>(c)] = true;
  return set;
}

constexpr CharSet kDirectCommands = makeCharSet("epx");
constexpr CharSet kInStackCommands = makeCharSet("sd+&|^");

// Replaces the operator entry on top and the two numbers beneath it by `combine`(a, b), where a
// lay just beneath the operator entry and b beneath a. The result takes b's node.
template <typename Combine>
void applyBinary(Stack S, Combine combine) {
  pop(S);
  const std::int32_t a = pop(S);
  replaceTop(S, combine(a, top(S)));
}

// Returns true when the list from `first` down holds at least `count` nodes.
bool hasNodesFrom(const Node* first, int count) {
  int seen = 0;
  for (const Node* node = first; node != nullptr && seen < count; node = node->next) ++seen;
  return seen >= count;
}

// Returns true when the first two nodes of the list from `first` down exist and hold numbers.
bool hasTwoNumbersFrom(const Node* first) {
  return hasNodesFrom(first, 2) && isInteger(first->value) && isInteger(first->next->value);
}

// Returns the message for the operator `op` when the entries from `operands` down lack what it
// needs, or "" when they have it. A character that is no operator needs nothing.
std::string_view missingOperands(char op, const Node* operands) {
  switch (op) {
    case '+':
      if (hasTwoNumbersFrom(operands)) return "";
      return "> Error: you should have 2 numbers first to perform addition\n";
    case '&':
      if (hasTwoNumbersFrom(operands)) return "";
      return "> Error: you should have 2 numbers first to perform ANDing\n";
    case '|':
      if (hasTwoNumbersFrom(operands)) return "";
      return "> Error: you should have 2 numbers first to perform ORing\n";
    case '^':
      if (hasTwoNumbersFrom(operands)) return "";
      return "> Error: you should have 2 numbers first to perform XOR\n";
    case 's':
      if (hasNodesFrom(operands, 2)) return "";
      return "> Error: you should have 2 values at least to make a swap\n";
    case 'd':
      if (hasNodesFrom(operands, 1)) return "";
      return "> Error: you should have one value at least to delete\n";
    default:
      return "";
  }
}

}  // namespace

bool isCommand(char c) { return kDirectCommands[static_cast<unsigned char>(c)]; }

bool isInStackCommand(char c) { return kInStackCommands[static_cast<unsigned char>(c)]; }

std::int32_t toInt(char c) { return -static_cast<std::int32_t>(static_cast<signed char>(c)); }

char toChar(std::int32_t v) {
  // Negate in unsigned arithmetic: -v overflows for -2147483648, whose character is the zero byte.
  return static_cast<char>(0u - static_cast<std::uint32_t>(v));
}

bool isInteger(std::int32_t v) { return v >= 0; }

void applyCommand(char c, Stack S, Writer& out) {
  if (c == 'p') {
    printStack(S, out);
  } else if (c == 'e') {
    evaluate(S, out);
  }
}

bool hasNodes(Stack S, int count) { return hasNodesFrom(S->next, count); }

bool hasTwoNumbers(Stack S) { return hasTwoNumbersFrom(S->next); }

bool checkErrors(Stack S, Writer& out) {
  if (isEmpty(S)) {
    put(out, "> Error: Stack is empty, nothing to evaluate!\n");
    return false;
  }
  if (isInteger(top(S))) return true;

  // The operands are the entries beneath the operator entry; they are read through the links, and
  // the stack is left exactly as it was.
  const std::string_view message = missingOperands(toChar(top(S)), S->next->next);
  if (message.empty()) return true;
  put(out, message);
  return false;
}

void evaluate(Stack S, Writer& out) {
  if (!checkErrors(S, out)) return;
  const std::int32_t op = top(S);
  if (isInteger(op)) return;
  switch (toChar(op)) {
    case '+':
      // The sum wraps in 32-bit two's complement, as the user sees it. Adding as unsigned keeps
      // C++ free of signed overflow; the conversion back is modulo 2^32.
      applyBinary(S, [](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                         static_cast<std::uint32_t>(b));
      });
      break;
    case '&':
      applyBinary(S, [](std::int32_t a, std::int32_t b) { return a & b; });
      break;
    case '|':
      applyBinary(S, [](std::int32_t a, std::int32_t b) { return a | b; });
      break;
    case '^':
      applyBinary(S, [](std::int32_t a, std::int32_t b) { return a ^ b; });
      break;
    case 's': {
      pop(S);
      const std::int32_t a = pop(S);
      const std::int32_t b = pop(S);
      push(S, a);
      push(S, b);
      break;
    }
    case 'd':
      pop(S);
      pop(S);
      break;
    default:
      // A negative sum whose character is no in-stack command: nothing to do.
      break;
  }
}

}  // namespace pila
