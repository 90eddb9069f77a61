#include "interpreter.h"

namespace pila {

bool reportEmptyStack(Writer& out) {
  put(out, "> Error: Stack is empty, nothing to evaluate!\n");
  return false;
}

bool reportMissingOperands(char op, Writer& out) {
  const OperatorRule* rule = kOperatorRules;
  while (rule->symbol != op) ++rule;
  put(out, rule->missingOperands);
  return false;
}

namespace {

// Returns `a` combined with `b` by `action`. REQUIRES: isCombining(action).
constexpr std::int32_t combine(Action action, std::int32_t a, std::int32_t b) {
  if (action == Action::Add) {
    // The sum wraps in 32-bit two's complement, as the user sees it. Adding as unsigned keeps
    // C++ free of signed overflow; the conversion back is modulo 2^32.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  }
  if (action == Action::And) return a & b;
  if (action == Action::Or) return a | b;
  return a ^ b;  // Action::Xor, the last of the four
}

}  // namespace

bool hasNodes(Stack S, int count) {
  const Node* node = S;
  for (int seen = 0; seen < count; ++seen) {
    node = node->next;
    if (node == nullptr) return false;
  }
  return true;
}

bool hasTwoNumbers(Stack S) {
  return hasNodes(S, 2) && isInteger(S->next->value) && isInteger(S->next->next->value);
}

bool checkErrors(Stack S, Writer& out) {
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

void evaluate(Stack S, Writer& out) {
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

void applyCommand(char c, Stack S, Writer& out) {
  // e first: it is the direct command of nearly every calculation's lines.
  if (c == 'e') {
    evaluate(S, out);
  } else if (c == 'p') {
    printStack(S, out);
  }
}

}  // namespace pila
