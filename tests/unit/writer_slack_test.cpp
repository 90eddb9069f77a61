// The prompts of the lines that lie whole in the read buffer go into the writer unchecked, into
// the slack past its limit, as long as it was within its limit when their newline window began.
// These runs put the limit at every place a window's prompts can meet it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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

}  // namespace
}  // namespace pila
