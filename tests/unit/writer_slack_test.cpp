// The prompts of the lines that lie whole in the read buffer go into the writer unchecked, into
// the slack past its limit, as long as it was within its limit when their newline window began.
// These runs put the limit at every place a window's prompts can meet it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "model.h"
#include "reader.h"
#include "writer.h"

namespace pila {
namespace {

struct SlackRun {
  Reader in;
  Writer out;
  std::string output;
  std::vector<std::size_t> chunks;  // the size of each flush
};

TEST(WriterSlack, PromptsPastTheLimitNeverOverrunTheSlackAndComeOutInOrder) {
  auto run = std::make_unique<SlackRun>();
  const Drain drain = [](void* to, const char* bytes, std::size_t count) {
    auto* r = static_cast<SlackRun*>(to);
    r->output.append(bytes, count);
    r->chunks.push_back(count);
  };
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
          run->output.clear();
          run->chunks.clear();
          openStringReader(run->in, input, blockSize);
          openDrainWriter(run->out, drain, run.get(), capacity);
          runConsole(run->in, run->out);
          flush(run->out);
          const std::string where = "capacity " + std::to_string(capacity) + ", " +
                                    std::to_string(messages) + " messages, " +
                                    std::to_string(blanks) + " blank lines, reads of " +
                                    std::to_string(blockSize);
          EXPECT_EQ(run->output, runModel(input).out) << where;
          for (std::size_t chunk : run->chunks) {
            EXPECT_LE(chunk, capacity + kWriteSlack) << where;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace pila
