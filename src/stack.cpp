#include "stack.h"

#include <cstdlib>

#include "interpreter.h"

// The assertions here are what stands between a failed allocation, or a pop of an empty stack,
// and a null pointer dereference, so they stay in force in every build type: a release build's
// NDEBUG must not remove them. <cassert> goes last, so that only this file's asserts are affected.
#undef NDEBUG
#include <cassert>

namespace pila {

namespace {

// A few nodes that pop gave up are kept for the next push: a calculation pops and pushes in
// turn, and reusing a node is much cheaper than a trip through the allocator. The count is
// bounded, so a stack that shrinks gives its memory back.
constexpr int kMaxSpareNodes = 64;

// The header's allocation. The stack handle points at `head`, its first member, so the rest of
// the program sees an ordinary header node; only this file knows about the spare nodes.
struct StackHeader {
  Node head;
  Node* spare;  // linked through `next`
  int spareCount;
};

StackHeader* headerOf(Stack S) { return reinterpret_cast<StackHeader*>(S); }

}  // namespace

Stack createStack() {
  auto* header = static_cast<StackHeader*>(std::malloc(sizeof(StackHeader)));
  assert(header != nullptr);
  *header = StackHeader{Node{0, nullptr}, nullptr, 0};
  return &header->head;
}

void destroyStack(Stack S) {
  clearStack(S);
  StackHeader* header = headerOf(S);
  while (header->spare != nullptr) {
    Node* node = header->spare;
    header->spare = node->next;
    std::free(node);
  }
  std::free(header);
}

void push(Stack S, std::int32_t value) {
  StackHeader* header = headerOf(S);
  Node* temp = header->spare;
  if (temp != nullptr) {
    header->spare = temp->next;
    --header->spareCount;
  } else {
    temp = static_cast<Node*>(std::malloc(sizeof(Node)));
    // The C library formats the assertion's message on the heap, which is exhausted when this
    // fails: give the entries back first, or the diagnostic is lost. The run ends here anyway.
    if (temp == nullptr) clearStack(S);
    assert(temp != nullptr);
  }
  *temp = Node{value, S->next};
  S->next = temp;
}

std::int32_t pop(Stack S) {
  assert(!isEmpty(S));
  Node* node = S->next;
  const std::int32_t value = node->value;
  S->next = node->next;
  StackHeader* header = headerOf(S);
  if (header->spareCount < kMaxSpareNodes) {
    node->next = header->spare;
    header->spare = node;
    ++header->spareCount;
  } else {
    std::free(node);
  }
  return value;
}

std::int32_t top(Stack S) {
  assert(!isEmpty(S));
  return S->next->value;
}

void replaceTop(Stack S, std::int32_t value) {
  assert(!isEmpty(S));
  S->next->value = value;
}

bool isEmpty(Stack S) { return S->next == nullptr; }

void clearStack(Stack S) {
  while (!isEmpty(S)) pop(S);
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
