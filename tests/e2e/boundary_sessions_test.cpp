// The edges between the stack's blocks, tried whole against the reference model through the real
// binary: every stack operation with its operands on either side of each edge, fresh and after
// nodes are given back and taken again. The edges the exhaustive scopes miss in the console and
// the classifier are tried in process, in unit/boundary_test.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "first_difference.h"
#include "model.h"
#include "process.h"
#include "stack_blocks.h"

namespace {

// Appends the number lines `first`, `first` + 1, ..., up to `count` of them.
void appendNumbers(std::string& input, std::size_t first, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) input += std::to_string(first + i) + "\n";
}

// A session that puts `beneath` distinct numbers on the stack, then, in turn, each operator entry
// above them, evaluated, and a number more where it took one away, so that every operator entry
// lies where the first one did; then pushes on past `next`, the edge after `edge`, where a node
// given back wrongly would be taken twice or not at all; then a listing. With `reuse`, the
// numbers first go past `edge` and are deleted back below it, so that the rest are pushed into
// nodes, and a block, used before.
std::string edgeSession(std::size_t edge, std::size_t next, std::size_t beneath, bool reuse) {
  std::string input;
  std::size_t depth = 0;
  if (reuse) {
    appendNumbers(input, 0, edge + 3);
    for (depth = edge + 3; depth > edge - 3; --depth) input += "d\ne\n";
  }
  appendNumbers(input, 1000000 + depth, beneath - depth);
  std::size_t more = 2000000;
  for (const char op : {'s', 'd', '+', '&', '|', '^'}) {
    input += std::string(1, op) + "\ne\n";
    if (op != 's') appendNumbers(input, more++, 1);
  }
  appendNumbers(input, more, next + 3 - beneath);
  return input + "p\n";
}

TEST(BoundarySessions, EveryOperationOnEitherSideOfABlockEdgeActsAsTheModelSays) {
  // Every edge between the blocks from the heap, the step into the mapped blocks and the edge
  // between the first two of those, for the pila under test's size of pointer; under a wrapper
  // such as valgrind, far slower than an emulator, the first two edges.
  const std::size_t edges = underWrapper() && !binaryIsForeign() ? 2 : 10;
  const std::vector<std::size_t> starts = blockStarts(binaryPointerSize(), edges + 1);
  for (std::size_t i = 0; i < edges; ++i) {
    const std::size_t edge = starts[i];
    // The operator entry just below the edge, as the first node past it, and one and two above:
    // its operands lie below the edge, across it, and past it.
    for (std::size_t beneath = edge - 1; beneath <= edge + 2; ++beneath) {
      for (const bool reuse : {false, true}) {
        const std::string input = edgeSession(edge, starts[i + 1], beneath, reuse);
        ProcessOptions options;
        options.timeout = std::chrono::seconds(30);
        const ProcessResult result = runPila(input, options);
        const std::string what = "edge " + std::to_string(edge) + ", " + std::to_string(beneath) +
                                 " entries beneath" + (reuse ? ", nodes used again" : "");
        ASSERT_FALSE(result.timedOut) << what;
        ASSERT_EQ(result.exitCode, 0) << what << ": " << result.err;
        ASSERT_EQ(firstDifference(result.out, runModel(input).out), "") << what;
      }
    }
  }
}

}  // namespace
