#include "stack.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "interpreter.h"

// The assertions here are what stands between a failed allocation, or a pop of an empty stack,
// and a null pointer dereference, so they stay in force in every build type: a release build's
// NDEBUG must not remove them. <cassert> goes last, so that only this file's asserts are affected.
#undef NDEBUG
#include <cassert>

namespace pila {

namespace {

// Nodes are carved from blocks, one after the other (StackHeader, in stack.h). That costs a
// pointer increment instead of a trip through the allocator, and no allocator overhead per node.
// The first block is small, so a short session stays small; each next one is twice the size, up to
// 1 MiB as the allocator maps it (a request a little under, for the allocator's own bookkeeping). A
// block that large is mapped on its own, so freeing it gives it back to the system. Beyond that,
// blocks are 2 MiB, mapped at a 2 MiB boundary and offered to the kernel for a huge page: a deep
// stack then costs one page fault a block rather than 512.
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

// Makes `block` the top block, with `carved` of its nodes in use. Every caller has a block: a new
// or spare one, the full one beneath the top, or the bottom one.
void makeTop(StackHeader* header, Block* block, std::size_t carved) {
  header->top = block;
  header->free = nodesOf(block) + carved;
  header->limit = nodesOf(block) + block->capacity;
  header->retireAt = block->below != nullptr ? nodesOf(block) : nullptr;
}

// Returns the first node of a new top block, or null if no block could be allocated.
Node* carveFromNewBlock(StackHeader* header) {
  const std::size_t depth = header->top != nullptr ? header->top->depth + 1 : 0;
  // The spare, if any, lay at just this depth, so it has just this size.
  Block* block = header->spare;
  header->spare = nullptr;
  if (block == nullptr) {
    block = allocateBlock(depth);
    if (block == nullptr) return nullptr;
  }
  block->below = header->top;
  makeTop(header, block, 1);
  return nodesOf(block);
}

// Drops the top block, just emptied, keeping it as the spare and giving the previous spare back
// to the heap; the full block beneath becomes the top. The bottom block is never dropped this
// way: a stack that empties and fills again, as most calculations do, keeps it.
// REQUIRES: header->top->below != nullptr.
void retireTop(StackHeader* header) {
  Block* emptied = header->top;
  makeTop(header, emptied->below, emptied->below->capacity);
  freeBlock(header->spare);
  header->spare = emptied;
}

}  // namespace

Stack createStack() {
  auto* header = static_cast<StackHeader*>(std::malloc(sizeof(StackHeader)));
  assert(header != nullptr);
  *header = StackHeader{Node{0, nullptr}, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &header->head;
}

void destroyStack(Stack S) {
  clearStack(S);
  StackHeader* header = headerOf(S);
  freeBlock(header->top);
  freeBlock(header->spare);
  std::free(header);
}

void pushOnNewBlock(Stack S, std::int32_t value) {
  Node* temp = carveFromNewBlock(headerOf(S));
  if (temp == nullptr) {
    // The C library formats the assertion's message on the heap, which is exhausted: give the
    // entries back first, or the diagnostic is lost. The run ends here anyway.
    clearStack(S);
  }
  assert(temp != nullptr);
  *temp = Node{value, S->next};
  S->next = temp;
}

void retireTopBlock(Stack S) { retireTop(headerOf(S)); }

void assertNotEmpty(Stack S) {
  assert(!isEmpty(S));  // LCOV_EXCL_BR_LINE: called only for an empty stack, so it always fails
}

void clearStack(Stack S) {
  // The same as popping every entry, a block at a time: ending a run of ten million entries
  // costs a few hundred frees, not ten million pops.
  S->next = nullptr;
  StackHeader* header = headerOf(S);
  if (header->top == nullptr) return;
  while (header->top->below != nullptr) retireTop(header);
  makeTop(header, header->top, 0);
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
