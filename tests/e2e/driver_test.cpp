// The real binary driven by a program that waits for each prompt before it writes the next line.
#include <gtest/gtest.h>

#include <string>

#include "process.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Driver, APromptIsVisibleBeforeEachLineIsRead) {
  // The driver writes a line only once it has seen the prompt for it; without a flush before
  // each wait for input, this would hang, and the timeout fails the test instead.
  Child child = spawnPila();
  const char* lines[] = {"3\n", "4\n", "+\n", "e\n", "p\n"};
  std::string out;
  for (const char* line : lines) {
    ASSERT_TRUE(readUntil(child.out, out, "> ", milliseconds(5000))) << "so far: " << out;
    ASSERT_TRUE(writeAll(child.in, line));
  }
  ASSERT_TRUE(readUntil(child.out, out, "7\n> ", milliseconds(5000))) << "so far: " << out;
  ASSERT_TRUE(writeAll(child.in, "x\n"));
  const ProcessResult result = waitFor(child, seconds(10));
  EXPECT_EQ(out + result.out, "> > > > > 7\n> ");
  EXPECT_EQ(result.exitCode, 0);
}

}  // namespace
