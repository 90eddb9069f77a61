// The prompts of the lines that lie whole in the read buffer go into the writer unchecked, into
// the slack past its limit, as long as it was within its limit when their newline window began.
// These runs put the limit at every place a window's prompts can meet it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console_run.h"
#include "reader.h"
#include "writer.h"

namespace pila {
namespace {

TEST(WriterSlack, PromptsPastTheLimitNeverOverrunTheSlackAndComeOutInOrder) {
  auto run = std::make_unique<ConsoleRun>();
  // Messages first, to put the cursor at each place before the limit; then blank lines, whose
  // prompts are all they write, a window's worth and more at a time; then a listing.
  for (std::size_t capacity : {kLongestNumberLine, std::size_t{13}, std::size_t{64},
                               std::size_t{129}, std::size_t{1000}}) {
    for (std::size_t messages = 0; messages < 6; ++messages) {
      for (std::size_t blanks :
           {std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{300}}) {
        std::string input;
        for (std::size_t i = 0; i < messages; ++i) input += "q\n";
        input += "7\n";
        input.append(blanks, '\n');
        input += "p\n";
        for (std::size_t blockSize : {std::size_t{1}, std::size_t{50}, kReadBufferSize}) {
          EXPECT_EQ(
              differenceFromModel(*run, input, {.blockSize = blockSize, .capacity = capacity}), "");
        }
      }
    }
  }
}

// Runs of equal lines, of every length from 1 to 130 bytes with their newline (blank lines, then
// over-long ones past 104), through writers of every small capacity and through the whole one,
// near full after messages. A line of 64 bytes is the only one of a window of the read buffer, so
// that a look at the limit missed where a window has no newline left lets prompts pile up window
// after window, past the slack: a flush beyond the capacity and its slack, or a heap overflow under
// AddressSanitizer.
TEST(WriterSlack, LongRunsOfLinesOfEveryLengthKeepEveryWriterWithinItsSlack) {
  auto run = std::make_unique<ConsoleRun>();
  std::vector<std::size_t> capacities;
  for (std::size_t capacity = kLongestNumberLine; capacity <= 2 * kWriteSlack; ++capacity) {
    capacities.push_back(capacity);
  }
  capacities.push_back(kWriteBufferSize);
  // Messages that bring the whole writer to 16 bytes of its limit, as the runs begin.
  const std::size_t messages =
      (kWriteBufferSize - 16) / std::string_view("> Error: Invalid input!\n> ").size();
  for (std::size_t length = 1; length <= 130; ++length) {
    const std::string line = std::string(length - 1, ' ') + "\n";
    std::string runs;
    for (std::size_t i = 0; i < 3 * kNewlineWindow; ++i) runs += line;
    runs += "7\np\n";
    for (const std::size_t capacity : capacities) {
      std::string input;
      if (capacity == kWriteBufferSize) {
        for (std::size_t i = 0; i < messages; ++i) input += "q\n";
      }
      input += runs;
      ASSERT_EQ(differenceFromModel(*run, input, {.capacity = capacity}), "")
          << "lines of " << length << " bytes";
    }
  }
}

}  // namespace
}  // namespace pila
