// Where the stack's blocks begin, worked out from how src/stack.cpp sizes them (and
// CONTRIBUTING.md describes them), so that tests can aim at the edges between blocks on any build,
// a 32-bit one included.
#pragma once

#include <cstddef>
#include <vector>

// Returns the number of entries beneath the first node of each of the `count` blocks that follow
// the first one, in a build whose pointers take `pointerSize` bytes. A node holds a 32-bit entry
// and a pointer; each block starts with a record of a pointer, two sizes and a flag, and the nodes
// follow it. Blocks from the heap are 4 KiB, doubling up to 1 MiB, each less the 32 bytes left to
// the allocator; beyond them, blocks of 2 MiB mapped on their own.
inline std::vector<std::size_t> blockStarts(std::size_t pointerSize, std::size_t count) {
  const std::size_t node = 2 * pointerSize;
  const std::size_t record = 4 * pointerSize;
  std::vector<std::size_t> starts;
  std::size_t entries = 0;
  for (std::size_t depth = 0; starts.size() < count; ++depth) {
    const std::size_t bytes = depth <= 8 ? (std::size_t{4096} << depth) - 32 : std::size_t{2} << 20;
    entries += (bytes - record) / node;
    starts.push_back(entries);
  }
  return starts;
}
