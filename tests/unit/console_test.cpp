#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

#include "console_run.h"
#include "reader.h"
#include "writer.h"

namespace pila {
namespace {

// The files of one run, as main has them: an input file holding `input`, and an output file that
// cannot grow past `room` bytes, so that writes fail once it is full.
struct Files {
  int inputFd = -1;
  int outputFd = -1;
  Files(const std::string& input, off_t room) {
    inputFd = memfd_create("input", MFD_CLOEXEC);
    outputFd = memfd_create("output", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (inputFd < 0 || write(inputFd, input.data(), input.size()) != std::ssize(input) ||
        lseek(inputFd, 0, SEEK_SET) != 0 || outputFd < 0 || ftruncate(outputFd, room) != 0 ||
        fcntl(outputFd, F_ADD_SEALS, F_SEAL_GROW) != 0) {
      ADD_FAILURE() << "no input or output file";
    }
  }
  ~Files() {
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
  // were taken. That place moves with the lines the reader takes the slow way, and lags behind
  // the lines taken whole after them: the lines of a window may still be taken after the failure,
  // never those of the next window. So where the failure comes in lines taken whole, the place
  // shows only that the first line, which the first read brought, was taken; where it comes in a
  // line taken the slow way (an over-long one), it shows exactly how far the run went.
  const std::size_t qOutput = std::string_view("> Error: Invalid input!\n> ").size();
  const std::size_t qLines = kWriteBufferSize / qOutput;
  const std::size_t pushes = (kWriteBufferSize - (qLines * qOutput - 2)) / 2;
  constexpr std::size_t kPushes = 1000;
  const std::string after = repeated("1\n", kPushes);
  const std::string overLong = std::string(200, '7') + "\n";
  struct Case {
    const char* what;
    std::string input;
    std::size_t fewestUnread;
    std::size_t mostUnread;  // 0 for every line but the first
  };
  const Case cases[] = {
      // Taken, the x would end the run as on x.
      {"in a line's message", repeated("q\n", qLines + 1) + "x\n" + after, kPushes + 1, 0},
      {"in the prompts of pushes past the limit, as the next window of lines begins",
       repeated("q\n", qLines) + after, kPushes / 2, 0},
      {"in the prompt of an over-long line, once the buffer is full to its limit",
       repeated("q\n", qLines) + repeated("1\n", pushes) + overLong + after, kPushes + 1,
       kPushes + 1},
      {"in the message of an over-long line", repeated("q\n", qLines) + overLong + after, kPushes,
       kPushes},
  };
  auto run = std::make_unique<ConsoleRun>();
  for (const Case& c : cases) {
    const Files files(c.input, 4096);
    const auto lines = static_cast<std::size_t>(std::count(c.input.begin(), c.input.end(), '\n'));
    const std::size_t mostUnread = c.mostUnread != 0 ? c.mostUnread : lines - 1;
    EXPECT_EQ(runConsoleOn(*run, "", {.inputFd = files.inputFd, .outputFd = files.outputFd}),
              RunEnd::WriteFailure)
        << c.what;
    EXPECT_EQ(writeError(run->out), EPERM) << c.what;
    const auto unread = static_cast<std::size_t>(std::count(run->in.next, run->in.end, '\n'));
    EXPECT_GE(unread, c.fewestUnread) << c.what;
    EXPECT_LE(unread, mostUnread) << c.what;
  }
}

}  // namespace
}  // namespace pila
