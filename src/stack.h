// The entry stack: pila's one last-in, first-out store of 32-bit entries, a list of nodes behind a
// header node, and its listing. It knows nothing of commands: its listing asks the interpreter how
// an entry is shown. Its nodes come from the node blocks (blocks.h), and only this module takes
// or gives them back.
//
// A broken precondition (a pop or top of an empty stack, a push with no memory left) stops pila
// with the standard assertion diagnostic, in every build type.
#pragma once

#include <cstdint>

#include "blocks.h"
#include "writer.h"

namespace pila {

// A stack is a pointer to its header node. The header's value is never used; its `next` is the
// top entry's node, or null when the stack is empty. A Stack comes only from createStack.
using Stack = Node*;

// Returns a new, empty stack. Asserts that its header could be allocated.
Stack createStack();

// Empties `S` with clearStack and frees its header; S must not be used afterwards.
void destroyStack(Stack S);

// Returns true when `S` holds no entry.
inline bool isEmpty(Stack S);

// Puts `value` on top of `S`. Asserts that the new node could be allocated.
inline void push(Stack S, std::int32_t value);

// Removes the top entry of `S` and returns it. REQUIRES: !isEmpty(S) (asserted).
inline std::int32_t pop(Stack S);

// Returns the top entry of `S`, leaving the stack unchanged. REQUIRES: !isEmpty(S) (asserted).
inline std::int32_t top(Stack S);

// Removes the top two entries of `S` and replaces the third by `value`: three pops and a push.
// REQUIRES: S holds at least three entries (not checked: the caller has looked at them).
inline void collapseTopThree(Stack S, std::int32_t value);

// Exchanges the top two entries of `S`: two pops, and the two pushed back in the order popped.
// REQUIRES: S holds at least two entries (not checked: the caller has looked at them).
inline void swapTopTwo(Stack S);

// Pops every entry of `S`; the header stays usable.
void clearStack(Stack S);

// Writes the listing of `S` to `out`, top entry first: a number entry in decimal, an operator
// entry as its one character, each on a line of its own. The stack is unchanged.
void printStack(Stack S, Writer& out);

// Implementation details follow.

// What createStack allocates: the header, then the blocks its nodes come from.
struct StackHeader {
  Node head;
  NodeBlocks blocks;
};

inline NodeBlocks& blocksOf(Stack S) { return reinterpret_cast<StackHeader*>(S)->blocks; }

// push, when the top block is full.
void pushOnNewBlock(Stack S, std::int32_t value);

// Stops pila with the assertion that `S` is not empty. Only called when it is empty, so that the
// check before each call costs a compare and a branch inline.
void stopOnEmptyStack(Stack S);

inline bool isEmpty(Stack S) { return S->next == nullptr; }

inline void push(Stack S, std::int32_t value) {
  NodeBlocks& blocks = blocksOf(S);
  if (!hasRoom(blocks)) [[unlikely]] {
    pushOnNewBlock(S, value);
    return;
  }
  Node* temp = takeNode(blocks);
  *temp = Node{value, S->next};
  S->next = temp;
}

inline std::int32_t pop(Stack S) {
  Node* node = S->next;
  if (node == nullptr) [[unlikely]]
    stopOnEmptyStack(S);
  const std::int32_t value = node->value;
  S->next = node->next;
  giveBackNode(blocksOf(S), node);
  return value;
}

inline std::int32_t top(Stack S) {
  if (isEmpty(S)) [[unlikely]]
    stopOnEmptyStack(S);
  return S->next->value;
}

// One update of the links instead of three, and no node taken, rather than three pops and a push.
inline void collapseTopThree(Stack S, std::int32_t value) {
  Node* first = S->next;
  Node* second = first->next;
  Node* third = second->next;
  third->value = value;
  S->next = third;
  // In the order pop would give them back: the first may be a block's first node, and the
  // second then the last of the block beneath.
  giveBackNode(blocksOf(S), first);
  giveBackNode(blocksOf(S), second);
}

// The values change places; the nodes stay where they are, rather than two pops and two pushes.
inline void swapTopTwo(Stack S) {
  Node* first = S->next;
  Node* second = first->next;
  const std::int32_t value = first->value;
  first->value = second->value;
  second->value = value;
}

}  // namespace pila
