#include "interpreter.h"

namespace pila {

bool reportEmptyStack(Writer& out) {
  put(out, "> Error: Stack is empty, nothing to evaluate!\n");
  return false;
}

bool reportMissingOperands(char op, Writer& out) {
  for (const OperatorRule& rule : kOperatorRules) {
    if (rule.symbol == op) {
      put(out, rule.missingOperands);
      break;
    }
  }
  return false;
}

}  // namespace pila
