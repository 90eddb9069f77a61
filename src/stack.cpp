#include "stack.h"

#include <cstdint>
#include <cstdlib>

#include "interpreter.h"

// The assertions here are what stands between a failed allocation, or a pop of an empty stack,
// and a null pointer dereference, so they stay in force in every build type: a release build's
// NDEBUG must not remove them. <cassert> goes last, so that only this file's asserts are affected.
#undef NDEBUG
#include <cassert>

namespace pila {

Stack createStack() {
  auto* header = static_cast<StackHeader*>(std::malloc(sizeof(StackHeader)));
  assert(header != nullptr);
  *header = StackHeader{Node{0, nullptr}, kNoBlocks};
  return &header->head;
}

void destroyStack(Stack S) {
  clearStack(S);
  freeBlocks(blocksOf(S));
  std::free(reinterpret_cast<StackHeader*>(S));
}

void pushOnNewBlock(Stack S, std::int32_t value) {
  Node* temp = takeNodeFromNewBlock(blocksOf(S));
  if (temp == nullptr) {
    // The C library formats the assertion's message on the heap, which is exhausted: give the
    // entries back first, or the diagnostic is lost. The run ends here anyway.
    clearStack(S);
  }
  assert(temp != nullptr);
  *temp = Node{value, S->next};
  S->next = temp;
}

void stopOnEmptyStack(Stack S) {
  assert(!isEmpty(S));  // LCOV_EXCL_BR_LINE: called only for an empty stack, so it always fails
}

void clearStack(Stack S) {
  S->next = nullptr;
  giveBackAllNodes(blocksOf(S));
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

}  // namespace pila
