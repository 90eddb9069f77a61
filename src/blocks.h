// The node blocks: where a stack's nodes come from. Nodes are carved in order from blocks, and
// given back in the reverse order, as a stack pushes and pops at its top: a node costs a pointer
// increment rather than a trip through the allocator, and no allocator overhead of its own.
//
// The first block is small, so that a short session stays small; each next one is twice the size,
// up to 1 MiB; beyond that, blocks of 2 MiB mapped on their own at a 2 MiB boundary, which the
// kernel may back with one huge page each. A block is given back once it is empty, but the bottom
// one and one spare, so that a stack moving to and fro across a block's edge does not allocate
// each time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pila {

// One entry of the stack and the link to the node below it (null for the bottom entry).
struct Node {
  std::int32_t value;
  Node* next;
};

// The blocks of one stack, and its place among their nodes. One that holds no block yet is
// kNoBlocks (with the fields, below).
struct NodeBlocks;

// Returns true when takeNode has a node to give without a new block.
inline bool hasRoom(const NodeBlocks& blocks);

// Returns the next node of the top block. REQUIRES: hasRoom(blocks).
inline Node* takeNode(NodeBlocks& blocks);

// Returns the first node of a new top block, or null if no block could be allocated.
Node* takeNodeFromNewBlock(NodeBlocks& blocks);

// Gives `node` back. REQUIRES: `node` is the last node taken and not yet given back.
inline void giveBackNode(NodeBlocks& blocks, Node* node);

// Gives back every node at once, keeping the bottom block for the nodes to come.
void giveBackAllNodes(NodeBlocks& blocks);

// Gives every block back to the system; `blocks` is then as kNoBlocks.
void freeBlocks(NodeBlocks& blocks);

// Implementation details follow.

// A run of nodes, after the record that describes it (blocks.cpp).
struct Block;

struct NodeBlocks {
  Block* topBlock;  // the block the last node was taken from; the bottom block when every node is
                    // given back; null before the first is taken
  Node* nextNode;   // the next node of topBlock to take
  Node* limit;      // one past the last node of topBlock
  Node* retireAt;   // the first node of topBlock when a block lies beneath it, else null: once it
                    // is given back, topBlock is empty and is retired
  Block* spare;     // the emptied block that lay above topBlock, kept for the next block taken
};

inline constexpr NodeBlocks kNoBlocks{nullptr, nullptr, nullptr, nullptr, nullptr};

// Makes the block beneath the top block, which `blocks.retireAt` has just emptied, the top one.
void retireTopBlock(NodeBlocks& blocks);

inline bool hasRoom(const NodeBlocks& blocks) { return blocks.nextNode != blocks.limit; }

inline Node* takeNode(NodeBlocks& blocks) { return blocks.nextNode++; }

inline void giveBackNode(NodeBlocks& blocks, Node* node) {
  blocks.nextNode = node;
  if (node == blocks.retireAt) [[unlikely]]
    retireTopBlock(blocks);
}

}  // namespace pila
