/*
 * Checks the stack's operations through values popped, whole contents read bottom-up with entries,
 * and the text that printStack writes. Each test builds its own stack with makeStack and ends with
 * destroyStack, so no state passes between tests. The printing tests go through listing, which
 * also checks that printing leaves the entries as they were.
 */
#include "stack.h"

#include <gtest/gtest.h>

#include <string>

#include "stack_fixture.h"

namespace pila {
namespace {

TEST(Stack, PushThenPopReturnsTheValueAndRestoresTheStack) {
  Stack S = makeStack({1, 2});
  // The smallest value is written as a subtraction because 2147483648 does not fit in a 32-bit
  // int.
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
  // Clearing a stack that is already empty must also work.
  clearStack(S);
  EXPECT_TRUE(isEmpty(S));
  for (int i = 0; i < 1000; ++i) push(S, i);
  clearStack(S);
  EXPECT_TRUE(isEmpty(S));
  push(S, 9);
  EXPECT_EQ(top(S), 9);
  destroyStack(S);
}

TEST(Stack, ReplaceTopChangesOnlyTheTopEntry) {
  Stack S = makeStack({1, 2, 3});
  replaceTop(S, 7);
  EXPECT_EQ(entries(S), (std::vector<std::int32_t>{1, 2, 7}));
  destroyStack(S);
}

TEST(Stack, NodesGivenUpByPopAreReusedCorrectly) {
  // Grow and shrink past the number of nodes kept for reuse, and check every value on the way.
  Stack S = makeStack({});
  // Adding round changes the value at each depth, so a reused node still holding its old value
  // shows up: the bottom entry is 0, then 1, then 2.
  for (int round = 0; round < 3; ++round) {
    for (std::int32_t i = 0; i < 500; ++i) push(S, i + round);
    for (std::int32_t i = 499; i >= 250; --i) EXPECT_EQ(pop(S), i + round);
    for (std::int32_t i = 249; i >= 0; --i) EXPECT_EQ(pop(S), i + round);
    EXPECT_TRUE(isEmpty(S));
  }
  destroyStack(S);  // the sanitizer build checks that every node comes back
}

TEST(StackDeathTest, PopAndTopOfAnEmptyStackAssert) {
  Stack S = makeStack({});
  // The statement runs in a child process, so S is still empty and valid here afterwards.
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
  // A fatal ASSERT_EQ would not compile in a function that returns a value.
  EXPECT_EQ(entries(S), bottomUp) << "the listing changed the stack";
  destroyStack(S);
  return sink;
}

TEST(PrintStack, ListsFromTheTop) {
  EXPECT_EQ(listing({}), ">Stack is empty! Nothing to print!\n");
  // The last element is the top, so -43 comes first, as character 43, '+'.
  EXPECT_EQ(listing({3, 4, -43}), "+\n4\n3\n");
  EXPECT_EQ(listing({0, -38}), "&\n0\n");
  EXPECT_EQ(listing({2147483647}), "2147483647\n");
  EXPECT_EQ(listing({-65}), "A\n");
  EXPECT_EQ(listing({-299}), "+\n");  // only the low 8 bits of -v are its character
  // The explicit length keeps the leading zero byte, which would otherwise end the string.
  EXPECT_EQ(listing({-2147483647 - 1}), std::string("\0\n", 2));
}

}  // namespace
}  // namespace pila
