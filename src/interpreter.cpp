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

void evaluateOther(Stack S, Writer& out) {
  if (!checkErrors(S, out)) return;
  switch (toChar(top(S))) {
    case 's':
      // The two entries beneath exchange places, as popping both and pushing them back would.
      pop(S);
      swapTopTwo(S);
      break;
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
