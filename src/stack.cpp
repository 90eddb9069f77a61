#include "stack.h"

#include <new>

#include "interpreter.h"

// The assertions here are what stands between a failed allocation, or a pop of an empty stack,
// and a null pointer dereference, so they stay in force in every build type: a release build's
// NDEBUG must not remove them. <cassert> goes last, so that only this file's asserts are affected.
#undef NDEBUG
#include <cassert>

Stack createStack() {
  Stack S = new (std::nothrow) Node{0, nullptr};
  assert(S != nullptr);
  return S;
}

void destroyStack(Stack S) {
  clearStack(S);
  delete S;
}

void push(Stack S, std::int32_t value) {
  Node* temp = new (std::nothrow) Node{value, S->next};
  // The C library formats the assertion's message on the heap, which is exhausted when this
  // fails: give the entries back first, or the diagnostic is lost. The run ends here either way.
  if (temp == nullptr) clearStack(S);
  assert(temp != nullptr);
  S->next = temp;
}

std::int32_t pop(Stack S) {
  assert(!isEmpty(S));
  Node* node = S->next;
  const std::int32_t value = node->value;
  S->next = node->next;
  delete node;
  return value;
}

std::int32_t top(Stack S) {
  assert(!isEmpty(S));
  return S->next->value;
}

bool isEmpty(Stack S) {
  return S->next == nullptr;
}

void clearStack(Stack S) {
  while (!isEmpty(S))
    pop(S);
}

void printStack(Stack S, Writer& out) {
  if (isEmpty(S)) {
    putLine(out, ">Stack is empty! Nothing to print!");
    return;
  }
  for (const Node* node = S->next; node != nullptr; node = node->next) {
    if (isInteger(node->value)) {
      putNumberLine(out, node->value);
    } else {
      // Exactly one byte before the newline, even when that byte is zero.
      const char line[2] = {toChar(node->value), '\n'};
      put(out, std::string_view(line, 2));
    }
  }
}
