#include "interpreter.h"

#include <string_view>

namespace pila {

namespace {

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

// Writes `message`, and returns false: the check it reports has failed.
bool fail(Writer& out, std::string_view message) {
  // Each message is a constant, so that its copy into the buffer is as short as its length.
  put(out, message);
  return false;
}

}  // namespace

bool hasNodes(Stack S, int count) { return hasNodesFrom(S->next, count); }

bool hasTwoNumbers(Stack S) { return hasTwoNumbersFrom(S->next); }

bool checkErrors(Stack S, Writer& out) {
  if (isEmpty(S)) return fail(out, "> Error: Stack is empty, nothing to evaluate!\n");
  if (isInteger(top(S))) return true;

  // The operands are the entries beneath the operator entry; they are read through the links, and
  // the stack is left exactly as it was.
  const Node* operands = S->next->next;
  switch (toChar(top(S))) {
    case '+':
      if (hasTwoNumbersFrom(operands)) return true;
      return fail(out, "> Error: you should have 2 numbers first to perform addition\n");
    case '&':
      if (hasTwoNumbersFrom(operands)) return true;
      return fail(out, "> Error: you should have 2 numbers first to perform ANDing\n");
    case '|':
      if (hasTwoNumbersFrom(operands)) return true;
      return fail(out, "> Error: you should have 2 numbers first to perform ORing\n");
    case '^':
      if (hasTwoNumbersFrom(operands)) return true;
      return fail(out, "> Error: you should have 2 numbers first to perform XOR\n");
    case 's':
      if (hasNodesFrom(operands, 2)) return true;
      return fail(out, "> Error: you should have 2 values at least to make a swap\n");
    case 'd':
      if (hasNodesFrom(operands, 1)) return true;
      return fail(out, "> Error: you should have one value at least to delete\n");
    default:
      // A character that is no operator needs nothing.
      return true;
  }
}

}  // namespace pila
