#include "stack.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "stack_blocks.h"
#include "stack_fixture.h"

namespace pila {
namespace {

TEST(Stack, PushThenPopReturnsTheValueAndRestoresTheStack) {
  Stack S = makeStack({1, 2});
  for (std::int32_t v : {0, 2147483647, -43, -2147483647 - 1}) {
    push(S, v);
    EXPECT_EQ(top(S), v);
    EXPECT_EQ(pop(S), v);
    EXPECT_EQ(entries(S), (std::vector<std::int32_t>{1, 2}));
  }
  destroyStack(S);
}

TEST(Stack, IsLastInFirstOut) {
  Stack S = makeStack({});
  EXPECT_TRUE(isEmpty(S));
  push(S, 3);
  EXPECT_FALSE(isEmpty(S));
  push(S, 4);
  EXPECT_EQ(pop(S), 4);
  EXPECT_EQ(pop(S), 3);
  EXPECT_TRUE(isEmpty(S));
  destroyStack(S);
}

TEST(Stack, ClearStackEmptiesAndKeepsTheHeaderUsable) {
  Stack S = makeStack({});
  clearStack(S);
  EXPECT_TRUE(isEmpty(S));
  for (int i = 0; i < 1000; ++i) push(S, i);
  clearStack(S);
  EXPECT_TRUE(isEmpty(S));
  push(S, 9);
  EXPECT_EQ(top(S), 9);
  destroyStack(S);
}

TEST(Stack, MatchesAVectorAcrossManyNodes) {
  // Pushes and pops in runs of random length, so that the stack grows past many thousands of
  // entries and moves to and fro across the points where its storage changes hands; a vector
  // alongside says what it must hold.
  Stack S = makeStack({});
  std::vector<std::int32_t> model;
  std::mt19937 random(7);
  std::size_t deepest = 0;
  for (int run = 0; run < 400; ++run) {
    const bool grow = model.empty() || random() % 5 < 3;
    const std::uint32_t length = random() % 6000;
    for (std::uint32_t i = 0; i < length; ++i) {
      if (grow) {
        const auto v = static_cast<std::int32_t>(random());
        push(S, v);
        model.push_back(v);
      } else if (!model.empty()) {
        ASSERT_EQ(pop(S), model.back());
        model.pop_back();
      }
    }
    ASSERT_EQ(isEmpty(S), model.empty());
    if (!model.empty()) {
      ASSERT_EQ(top(S), model.back());
    }
    deepest = std::max(deepest, model.size());
  }
  // Past 1 MiB of blocks from the heap, into the ones mapped on their own.
  EXPECT_GT(deepest, 300000u) << "the runs should take the stack deep";
  EXPECT_EQ(entries(S), model);
  clearStack(S);
  EXPECT_TRUE(isEmpty(S));
  for (std::int32_t v = 0; v < 100000; ++v) push(S, v);  // the header is still usable
  EXPECT_EQ(top(S), 99999);
  destroyStack(S);  // the sanitizer build checks that everything comes back
}

// What the heap holds is glibc's to tell (mallinfo2), and the sanitizers' allocator keeps its own.
#if !defined(PILA_SANITIZED) && defined(PILA_HAVE_MALLINFO2)
// Returns the bytes the heap holds: chunks in use and blocks mapped on their own.
std::size_t heapHeld() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}
#endif

TEST(Stack, BlocksDoubleFromFourKiBUpToOneMiBThenLeaveTheHeap) {
#if defined(PILA_SANITIZED)
  GTEST_SKIP() << "the sanitizers' allocator keeps its own books";
#elif !defined(PILA_HAVE_MALLINFO2)
  GTEST_SKIP() << "the C library has no mallinfo2 to tell what the heap holds";
#else
  Stack S = createStack();
  std::vector<std::size_t> growth;  // what the heap grew by, each time it grew
  growth.reserve(64);
  std::size_t held = heapHeld();
  // Blocks of 4 KiB to 1 MiB hold just under 2 MiB of nodes; the 2 MiB more that 4 MiB of them
  // need come from blocks that are mapped on their own, outside the heap.
  for (std::int32_t i = 0; i < (4 << 20) / 16; ++i) {
    push(S, i);
    if (const std::size_t now = heapHeld(); now != held) {
      growth.push_back(now - held);
      held = now;
    }
  }
  EXPECT_EQ(top(S), (4 << 20) / 16 - 1);
  destroyStack(S);
  ASSERT_EQ(growth.size(), 9u);
  for (std::size_t k = 0; k < growth.size(); ++k) {
    // The block's size, give or take the allocator's bookkeeping and a page of rounding.
    const std::size_t expected = std::size_t{4096} << k;
    EXPECT_GE(growth[k] + 64, expected) << "block " << k;
    EXPECT_LE(growth[k], expected + 4096) << "block " << k;
  }
#endif
}

// A stack cleared from several blocks deep carves its nodes again from the start of its first
// block, as one popped empty does: the same nodes, in the same order, hold the new entries, which
// pop back to empty.
TEST(Stack, AClearedStackCarvesAgainFromTheStartOfItsFirstBlock) {
  Stack S = createStack();
  std::vector<const Node*> firstNodes;
  for (std::int32_t v = 0; v < 3000; ++v) {  // past the first few blocks
    push(S, v);
    if (v < 100) firstNodes.push_back(S->next);
  }
  clearStack(S);
  EXPECT_TRUE(isEmpty(S));
  std::vector<std::int32_t> pushed;
  for (std::int32_t v = 0; v < 3000; ++v) {
    push(S, -v);
    pushed.push_back(-v);
    if (v < 100) {
      ASSERT_EQ(S->next, firstNodes[static_cast<std::size_t>(v)]) << "entry " << v;
    }
  }
  EXPECT_EQ(entries(S), pushed);
  for (auto v = pushed.rbegin(); v != pushed.rend(); ++v) ASSERT_EQ(pop(S), *v);
  EXPECT_TRUE(isEmpty(S));
  destroyStack(S);
}

// The edges that the boundary tests aim at, worked out in stack_blocks.h, are where the nodes of
// this build's stack stop lying one after the other.
TEST(Stack, BlocksBeginWhereTheBoundaryTestsAimAtThem) {
  const std::vector<std::size_t> expected = blockStarts(sizeof(void*), 11);
  Stack S = createStack();
  std::vector<std::size_t> starts;
  const Node* previous = nullptr;
  for (std::size_t i = 0; i <= expected.back(); ++i) {
    push(S, 0);
    if (previous != nullptr && S->next != previous + 1) starts.push_back(i);
    previous = S->next;
  }
  destroyStack(S);
  EXPECT_EQ(starts, expected);
}

TEST(StackDeathTest, PopAndTopOfAnEmptyStackAssert) {
  Stack S = makeStack({});
  EXPECT_DEATH(pop(S), "Assertion .*failed");
  EXPECT_DEATH(top(S), "Assertion .*failed");
  destroyStack(S);
}

// Returns the listing of a stack holding `bottomUp`.
std::string listing(const std::vector<std::int32_t>& bottomUp) {
  Stack S = makeStack(bottomUp);
  Writer out;
  std::string sink;
  openStringWriter(out, sink);
  printStack(S, out);
  flush(out);
  EXPECT_EQ(entries(S), bottomUp) << "the listing changed the stack";
  destroyStack(S);
  return sink;
}

TEST(PrintStack, ListsFromTheTop) {
  EXPECT_EQ(listing({}), ">Stack is empty! Nothing to print!\n");
  EXPECT_EQ(listing({3, 4, -43}), "+\n4\n3\n");
  EXPECT_EQ(listing({0, -38}), "&\n0\n");
  EXPECT_EQ(listing({2147483647}), "2147483647\n");
  EXPECT_EQ(listing({-65}), "A\n");
  EXPECT_EQ(listing({-299}), "+\n");  // only the low 8 bits of -v are its character
  EXPECT_EQ(listing({-2147483647 - 1}), std::string("\0\n", 2));
}

}  // namespace
}  // namespace pila
