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

}  // namespace pila
