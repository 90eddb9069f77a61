#include "console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io.h"
#include "model.h"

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

// Returns how many of the lines of `input` the console takes when the output fails as soon as
// the write buffer is first full: the first prompt is written on its own, before the first read,
// and the buffer then fills in the first line whose output, as the model writes it with the
// prompt after it, would pass it.
std::size_t linesTakenBeforeTheBufferFills(const std::string& input) {
  std::vector<std::size_t> ends;  // where each line ends, with its newline
  for (std::size_t at = input.find('\n'); at != std::string::npos; at = input.find('\n', at + 1)) {
    ends.push_back(at + 1);
  }
  const auto passes = [&](std::size_t lines) {
    return runModel(std::string_view(input).substr(0, ends[lines - 1])).out.size() - 2 >
           kWriteBufferSize;
  };
  std::size_t low = 1;  // the buffer holds the output of this many lines, or fewer
  std::size_t high = ends.size();
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    (passes(middle) ? high : low) = middle;
  }
  return high;
}

TEST(Console, NoLineIsTakenOnceAWriteHasFailed) {
  // The output fails once the write buffer is full: in a line's message, after q lines, or in a
  // prompt, after q lines and then pushes, whose prompts fill it exactly. The pushes that follow
  // would write nothing, so only the reader's place shows whether they were taken; none may be.
  const std::size_t qLines =
      kWriteBufferSize / std::string_view("> Error: Invalid input!\n> ").size();
  const std::string cases[] = {
      repeated("q\n", qLines + 100) + repeated("1\n", 1000),
      repeated("q\n", qLines) + repeated("1\n", 1000),
  };
  for (const std::string& input : cases) {
    const auto lines = std::count(input.begin(), input.end(), '\n');
    const auto untaken = lines - static_cast<std::ptrdiff_t>(linesTakenBeforeTheBufferFills(input));
    auto streams = std::make_unique<Streams>(input, 4096);
    EXPECT_EQ(runConsole(streams->in, streams->out), RunEnd::WriteFailure);
    EXPECT_EQ(streams->out.error, EPERM);
    // The reader's place may lag behind the lines the console took, never run ahead of them.
    EXPECT_GE(std::count(streams->in.next, streams->in.end, '\n'), untaken) << "lines: " << lines;
  }
}

}  // namespace
}  // namespace pila
