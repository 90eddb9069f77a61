#include "blocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace pila {

namespace {

// The heap's blocks double from 4 KiB up to 1 MiB as the allocator maps it (a request a little
// under, for the allocator's own bookkeeping). A block that large is mapped on its own, so
// freeing it gives it back to the system. Beyond that, blocks are 2 MiB, mapped at a 2 MiB
// boundary and offered to the kernel for a huge page: a deep stack then costs one page fault a
// block rather than 512.
constexpr std::size_t kFirstBlockBytes = 4096;
constexpr std::size_t kDoublings = 8;  // up to 4 KiB << 8, 1 MiB
constexpr std::size_t kAllocatorOverhead = 32;
constexpr std::size_t kHugeBlockBytes = std::size_t{2} << 20;

}  // namespace

struct Block {
  Block* below;          // the full block beneath, or null
  std::size_t depth;     // 0 for the bottom block; it sets the block's size
  std::size_t capacity;  // nodes, which follow this record
  bool mapped;           // mapped on its own, kHugeBlockBytes long, rather than from the heap
};

namespace {

Node* nodesOf(Block* block) { return reinterpret_cast<Node*>(block + 1); }

// Returns the size to allocate for the block at `depth`, from the heap.
std::size_t bytesAtDepth(std::size_t depth) {
  return (kFirstBlockBytes << std::min(depth, kDoublings)) - kAllocatorOverhead;
}

// Maps kHugeBlockBytes at a kHugeBlockBytes boundary, where a huge page can back them. Returns
// null if the address space has no room.
void* mapHugeBlock() {
  void* area = mmap(nullptr, 2 * kHugeBlockBytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  // Twice the size is mapped so that an aligned block lies within; the rest is given back.
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = (start + kHugeBlockBytes - 1) & ~(kHugeBlockBytes - 1);
  if (aligned != start) munmap(area, aligned - start);
  munmap(reinterpret_cast<void*>(aligned + kHugeBlockBytes), start + kHugeBlockBytes - aligned);
  auto* block = reinterpret_cast<void*>(aligned);
  // Only advice: without huge pages the block works the same.
  madvise(block, kHugeBlockBytes, MADV_HUGEPAGE);
  return block;
}

// Returns a new block for `depth`, its record filled in but for `below`, or null if there is no
// memory for it.
Block* allocateBlock(std::size_t depth) {
  if (depth > kDoublings) {
    if (void* area = mapHugeBlock()) {
      auto* block = static_cast<Block*>(area);
      *block = Block{nullptr, depth, (kHugeBlockBytes - sizeof(Block)) / sizeof(Node), true};
      return block;
    }
  }
  const std::size_t bytes = bytesAtDepth(depth);
  auto* block = static_cast<Block*>(std::malloc(bytes));
  if (block == nullptr) return nullptr;
  *block = Block{nullptr, depth, (bytes - sizeof(Block)) / sizeof(Node), false};
  return block;
}

// Gives `block` back, however it was allocated; a null block is nothing to give.
void freeBlock(Block* block) {
  if (block != nullptr && block->mapped) {
    munmap(block, kHugeBlockBytes);
  } else {
    std::free(block);
  }
}

// Makes `block` the top block, with `taken` of its nodes in use.
void makeTop(NodeBlocks& blocks, Block* block, std::size_t taken) {
  blocks.topBlock = block;
  blocks.nextNode = nodesOf(block) + taken;
  blocks.limit = nodesOf(block) + block->capacity;
  blocks.retireAt = block->below != nullptr ? nodesOf(block) : nullptr;
}

}  // namespace

Node* takeNodeFromNewBlock(NodeBlocks& blocks) {
  const std::size_t depth = blocks.topBlock != nullptr ? blocks.topBlock->depth + 1 : 0;
  // The spare, if any, lay at just this depth, so it has just this size.
  Block* block = blocks.spare;
  blocks.spare = nullptr;
  if (block == nullptr) {
    block = allocateBlock(depth);
    if (block == nullptr) return nullptr;
  }
  block->below = blocks.topBlock;
  makeTop(blocks, block, 1);
  return nodesOf(block);
}

// The emptied block becomes the spare, and the previous spare goes back to the heap. The bottom
// block is never retired: a stack that empties and fills again, as most calculations do, keeps it.
void retireTopBlock(NodeBlocks& blocks) {
  Block* emptied = blocks.topBlock;
  makeTop(blocks, emptied->below, emptied->below->capacity);
  freeBlock(blocks.spare);
  blocks.spare = emptied;
}

void giveBackAllNodes(NodeBlocks& blocks) {
  // A block at a time: ending a run of ten million entries costs a few hundred frees, not ten
  // million pops.
  if (blocks.topBlock == nullptr) return;
  while (blocks.topBlock->below != nullptr) retireTopBlock(blocks);
  makeTop(blocks, blocks.topBlock, 0);
}

void freeBlocks(NodeBlocks& blocks) {
  giveBackAllNodes(blocks);
  freeBlock(blocks.topBlock);
  freeBlock(blocks.spare);
  blocks = kNoBlocks;
}

}  // namespace pila
