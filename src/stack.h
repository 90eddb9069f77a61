// The entry stack: pila's one last-in, first-out store of 32-bit entries. This module is the only
// one that allocates or frees its nodes. It knows nothing of commands; its listing asks the
// interpreter how an entry is shown.
//
// The operations that run for nearly every line (push, pop, top, ...) are inline, here, so that
// they cost the same however pila is built, with link-time optimization or without.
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
// is the first member of a StackHeader, so no other node may serve as one.
using Stack = Node*;

// The storage nodes are carved from, one block after another (stack.cpp).
struct Block;

// Where a stack's nodes come from. Every push and pop happens at the top, so nodes are taken and
// given back in last-in, first-out order: the top node is always the last one carved from the top
// block. Only this module reads or writes these fields.
struct StackHeader {
  Node head;
  Block* top;      // the block the top node was carved from, or the bottom block of an empty
                   // stack; null before the first push
  Node* free;      // the next node of `top` to carve
  Node* limit;     // one past the last node of `top`
  Node* retireAt;  // the first node of `top` when a block lies beneath it, else null: once that
                   // node is popped, `top` is empty and is retired
  Block* spare;    // the emptied block that lay above `top`, kept for the next push, so that a
                   // stack moving to and fro across a block's edge does not allocate each time
};

// Returns a new, empty stack. Asserts that its header could be allocated.
Stack createStack();

// Empties `S` with clearStack and frees its header; S must not be used afterwards.
void destroyStack(Stack S);

// Puts `value` on top of `S` in a node of a new block, the top block being full. Asserts that
// the block could be allocated. Only push calls it.
void pushOnNewBlock(Stack S, std::int32_t value);

// Retires the top block of `S`, whose first node was just given back. Only pop calls it.
void retireTopBlock(Stack S);

// Asserts that `S` is not empty. The checks below call it only when S is empty, so that inline
// each costs a compare and a branch.
void assertNotEmpty(Stack S);

inline StackHeader* headerOf(Stack S) { return reinterpret_cast<StackHeader*>(S); }

// Returns true when `S` holds no entry.
inline bool isEmpty(Stack S) { return S->next == nullptr; }

// Puts `value` on top of `S`. Asserts that the new node could be allocated.
inline void push(Stack S, std::int32_t value) {
  StackHeader* header = headerOf(S);
  Node* temp = header->free;
  if (temp == header->limit) [[unlikely]] {
    pushOnNewBlock(S, value);
    return;
  }
  header->free = temp + 1;
  *temp = Node{value, S->next};
  S->next = temp;
}

// Gives back `node`, just unlinked from the top of `S`: it is the last one carved.
inline void releaseNode(Stack S, Node* node) {
  StackHeader* header = headerOf(S);
  header->free = node;
  if (node == header->retireAt) [[unlikely]]
    retireTopBlock(S);
}

// Removes the top entry of `S` and returns it. REQUIRES: !isEmpty(S) (asserted).
inline std::int32_t pop(Stack S) {
  Node* node = S->next;
  if (node == nullptr) [[unlikely]]
    assertNotEmpty(S);
  const std::int32_t value = node->value;
  S->next = node->next;
  releaseNode(S, node);
  return value;
}

// Returns the top entry of `S`, leaving the stack unchanged. REQUIRES: !isEmpty(S) (asserted).
inline std::int32_t top(Stack S) {
  if (isEmpty(S)) [[unlikely]]
    assertNotEmpty(S);
  return S->next->value;
}

// Replaces the top entry of `S` by `value`. REQUIRES: !isEmpty(S) (asserted).
inline void replaceTop(Stack S, std::int32_t value) {
  if (isEmpty(S)) [[unlikely]]
    assertNotEmpty(S);
  S->next->value = value;
}

// Removes the top two entries of `S` and replaces the third by `value`, as popping two and
// replacing the top would, with one update of the links. REQUIRES: S holds at least three
// entries (not checked: the caller has looked at them).
inline void collapseTopThree(Stack S, std::int32_t value) {
  Node* first = S->next;
  Node* second = first->next;
  Node* third = second->next;
  third->value = value;
  S->next = third;
  // In the order pop would give them back: the first may be a block's first node, and the
  // second then the last of the block beneath.
  releaseNode(S, first);
  releaseNode(S, second);
}

// Exchanges the top two entries of `S`, as popping them and pushing them back in turn would.
// REQUIRES: S holds at least two entries (not checked: the caller has looked at them).
inline void swapTopTwo(Stack S) {
  Node* first = S->next;
  Node* second = first->next;
  const std::int32_t value = first->value;
  first->value = second->value;
  second->value = value;
}

// Pops every entry of `S`; the header stays usable.
void clearStack(Stack S);

// Writes the listing of `S` to `out`, top entry first: a number entry in decimal, an operator
// entry as its one character, each on a line of its own. The stack is unchanged.
void printStack(Stack S, Writer& out);

}  // namespace pila
