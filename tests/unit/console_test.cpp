#include "console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "reader.h"
#include "writer.h"

namespace pila {
namespace {

// The streams of one run, as main has them: a reader of `input`, tied to a writer to a file that
// cannot grow past `room` bytes, so that writes fail once it is full.
struct Streams {
  Reader in;
  Writer out;
  int inputFd = -1;
  int outputFd = -1;
  Streams(const std::string& input, off_t room) {
    inputFd = memfd_create("input", MFD_CLOEXEC);
    outputFd = memfd_create("output", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (inputFd < 0 || write(inputFd, input.data(), input.size()) != std::ssize(input) ||
        lseek(inputFd, 0, SEEK_SET) != 0 || outputFd < 0 || ftruncate(outputFd, room) != 0 ||
        fcntl(outputFd, F_ADD_SEALS, F_SEAL_GROW) != 0) {
      ADD_FAILURE() << "no input or output file";
    }
    openWriter(out, outputFd);
    openReader(in, inputFd, &out);
  }
  ~Streams() {
    close(inputFd);
    close(outputFd);
  }
};

std::string repeated(std::string_view line, std::size_t times) {
  std::string lines;
  for (std::size_t i = 0; i < times; ++i) lines += line;
  return lines;
}

TEST(Console, NoLineIsTakenOnceAWriteHasFailed) {
  // The first prompt goes out alone, before the first read; the output fails once the write
  // buffer is full. Pushes follow, which write nothing: only the reader's place shows how many
  // were taken. That place may lag behind the lines taken when the run ends in the middle of a
  // window of lines, never run ahead of them; it is exact when the run ends reading the slow way.
  const std::size_t qOutput = std::string_view("> Error: Invalid input!\n> ").size();
  const std::size_t qLines = kWriteBufferSize / qOutput;
  const std::size_t pushes = (kWriteBufferSize - (qLines * qOutput - 2)) / 2;
  constexpr std::size_t kPushes = 1000;
  const std::string after = repeated("1\n", kPushes);
  constexpr std::size_t kLagging = std::numeric_limits<std::size_t>::max();
  struct Case {
    const char* what;
    std::string input;
    std::size_t fewestUnread;
    std::size_t mostUnread;  // kLagging where the place may lag
  };
  const Case cases[] = {
      // Taken, the x would end the run as on x.
      {"in a line's message", repeated("q\n", qLines + 1) + "x\n" + after, kPushes + 1, kLagging},
      {"in the prompts of pushes past the limit, as the next window of lines begins",
       repeated("q\n", qLines) + after, kPushes / 2, kLagging},
      {"in the prompt of an over-long line, once the buffer is full to its limit",
       repeated("q\n", qLines) + repeated("1\n", pushes) + std::string(200, '7') + "\n" + after,
       kPushes + 1, kPushes + 1},
  };
  for (const Case& c : cases) {
    auto streams = std::make_unique<Streams>(c.input, 4096);
    EXPECT_EQ(runConsole(streams->in, streams->out), RunEnd::WriteFailure) << c.what;
    EXPECT_EQ(writeError(streams->out), EPERM) << c.what;
    const auto unread =
        static_cast<std::size_t>(std::count(streams->in.next, streams->in.end, '\n'));
    EXPECT_GE(unread, c.fewestUnread) << c.what;
    EXPECT_LE(unread, c.mostUnread) << c.what;
  }
}

}  // namespace
}  // namespace pila
