// Helpers for tests that set a stack up and read it back.
#pragma once

#include <cstdint>
#include <vector>

#include "stack.h"

namespace pila {

// Returns a new stack holding `entries`, listed from the bottom up.
inline Stack makeStack(const std::vector<std::int32_t>& bottomUp) {
  Stack S = createStack();
  for (std::int32_t v : bottomUp) push(S, v);
  return S;
}

// Returns the entries of `S` from the bottom up, reading the nodes without changing them.
inline std::vector<std::int32_t> entries(Stack S) {
  std::vector<std::int32_t> topDown;
  for (const Node* node = S->next; node != nullptr; node = node->next)
    topDown.push_back(node->value);
  return {topDown.rbegin(), topDown.rend()};
}

}  // namespace pila
