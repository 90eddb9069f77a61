#include "interpreter.h"

#include <string_view>

namespace {

// Replaces the operator entry on top and the two numbers beneath it by `combine`(a, b), where a
// lay just beneath the operator entry and b beneath a.
template <typename Combine>
void applyBinary(Stack S, Combine combine) {
  pop(S);
  const std::int32_t a = pop(S);
  const std::int32_t b = pop(S);
  push(S, combine(a, b));
}

}  // namespace

bool isCommand(char c) {
  return c == 'e' || c == 'p' || c == 'x';
}

bool isInStackCommand(char c) {
  return c == 's' || c == 'd' || c == '+' || c == '&' || c == '|' || c == '^';
}

std::int32_t toInt(char c) {
  return -static_cast<std::int32_t>(static_cast<signed char>(c));
}

char toChar(std::int32_t v) {
  // Negate in unsigned arithmetic: -v overflows for -2147483648, whose character is the zero byte.
  return static_cast<char>(0u - static_cast<std::uint32_t>(v));
}

bool isInteger(std::int32_t v) {
  return v >= 0;
}

void applyCommand(char c, Stack S, Writer& out) {
  if (c == 'p') {
    printStack(S, out);
  } else if (c == 'e') {
    evaluate(S, out);
  }
}

bool hasNodes(Stack S, int count) {
  int seen = 0;
  for (const Node* node = S->next; node != nullptr && seen < count; node = node->next)
    ++seen;
  return seen >= count;
}

bool hasTwoNumbers(Stack S) {
  return hasNodes(S, 2) && isInteger(S->next->value) && isInteger(S->next->next->value);
}

bool checkErrors(Stack S, Writer& out) {
  if (isEmpty(S)) {
    putLine(out, "> Error: Stack is empty, nothing to evaluate!");
    return false;
  }
  if (isInteger(top(S))) return true;

  // With the operator entry popped, its operands are the top of the stack. Every path below
  // pushes it back, so the stack leaves this function as it came in.
  const std::int32_t op = pop(S);
  std::string_view message;
  switch (toChar(op)) {
    case '+':
      if (!hasTwoNumbers(S))
        message = "> Error: you should have 2 numbers first to perform addition";
      break;
    case '&':
      if (!hasTwoNumbers(S)) message = "> Error: you should have 2 numbers first to perform ANDing";
      break;
    case '|':
      if (!hasTwoNumbers(S)) message = "> Error: you should have 2 numbers first to perform ORing";
      break;
    case '^':
      if (!hasTwoNumbers(S)) message = "> Error: you should have 2 numbers first to perform XOR";
      break;
    case 's':
      if (!hasNodes(S, 2)) message = "> Error: you should have 2 values at least to make a swap";
      break;
    case 'd':
      if (!hasNodes(S, 1)) message = "> Error: you should have one value at least to delete";
      break;
    default:
      break;
  }
  push(S, op);
  if (message.empty()) return true;
  putLine(out, message);
  return false;
}

void evaluate(Stack S, Writer& out) {
  if (!checkErrors(S, out) || isInteger(top(S))) return;
  switch (toChar(top(S))) {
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
