// The entry stack: pila's one last-in, first-out store of 32-bit entries. This module is the only
// one that allocates or frees its nodes. It knows nothing of commands; its listing asks the
// interpreter how an entry is shown.
#pragma once

#include <cstdint>

#include "io.h"

namespace pila {

// One entry of the stack and the link to the node below it (null for the bottom entry).
struct Node {
  std::int32_t value;
  Node* next;
};

// A stack is a pointer to a header node. The header's value is never used; its `next` is the top
// entry's node, or null when the stack is empty. A Stack comes only from createStack: the header
// lives in a larger record that only this module knows, so no other node may serve as one.
using Stack = Node*;

// Returns a new, empty stack. Asserts that its header could be allocated.
Stack createStack();

// Empties `S` with clearStack and frees its header; S must not be used afterwards.
void destroyStack(Stack S);

// Puts `value` on top of `S`. Asserts that the new node could be allocated.
void push(Stack S, std::int32_t value);

// Removes the top entry of `S` and returns it. REQUIRES: !isEmpty(S) (asserted).
std::int32_t pop(Stack S);

// Returns the top entry of `S`, leaving the stack unchanged. REQUIRES: !isEmpty(S) (asserted).
std::int32_t top(Stack S);

// Replaces the top entry of `S` by `value`. REQUIRES: !isEmpty(S) (asserted).
void replaceTop(Stack S, std::int32_t value);

// Returns true when `S` holds no entry.
bool isEmpty(Stack S);

// Pops every entry of `S`; the header stays usable.
void clearStack(Stack S);

// Writes the listing of `S` to `out`, top entry first: a number entry in decimal, an operator
// entry as its one character, each on a line of its own. The stack is unchanged.
void printStack(Stack S, Writer& out);

}  // namespace pila
